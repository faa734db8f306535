// The Change Server window: shows the server this run uses, saves another one
// (the program then restarts on it), and closes on Cancel or Escape.
"use strict";

const desktop = window.kestrowDesktop;
const form = document.getElementById("form");
const input = document.getElementById("url");
const note = document.getElementById("note");
const error = document.getElementById("error");
const reset = document.getElementById("reset");
const trusted = document.getElementById("trusted");

// Shows a text in an element, which is hidden exactly when the text is empty.
function say(element, text) {
  element.textContent = text;
  element.hidden = text === "";
}

function setButtonsEnabled(enabled) {
  for (const button of document.querySelectorAll("button")) button.disabled = !enabled;
}

// On success the program restarts and this page goes with it.
async function save(value) {
  say(error, "");
  setButtonsEnabled(false);
  try {
    await desktop.invoke("set_server", { url: value });
  } catch (reason) {
    say(error, String(reason));
    setButtonsEnabled(true);
  }
}

function close() {
  desktop.window.close();
}

form.addEventListener("submit", (event) => {
  event.preventDefault();
  save(input.value);
});
reset.addEventListener("click", () => save(null));
// Forgetting restarts the program, which then asks again about the server's
// certificate.
document.getElementById("forget").addEventListener("click", async () => {
  say(error, "");
  setButtonsEnabled(false);
  try {
    await desktop.invoke("forget_certificate", {});
  } catch (reason) {
    say(error, String(reason));
    setButtonsEnabled(true);
  }
});
document.getElementById("cancel").addEventListener("click", close);
document.addEventListener("keydown", (event) => {
  if (event.key === "Escape") close();
});

desktop.invoke("server_settings", {}).then((settings) => {
  input.value = settings.url;
  input.placeholder = settings.defaultUrl;
  input.select();
  reset.hidden = settings.url === settings.defaultUrl;
  if (settings.certificate) {
    const { host, port, fingerprint } = settings.certificate;
    document.getElementById("trusted-text").textContent =
      `kestrow trusts the certificate you accepted for ${host}:${port}, SHA-256 ${fingerprint}. ` +
      "Forgetting it restarts kestrow.";
    trusted.hidden = false;
  }
  if (settings.overridden) {
    say(note, "KESTROW_DESKTOP_URL sets the server for this run; what you save here applies without it.");
  }
});
