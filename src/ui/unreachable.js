// The page shown when the server did not answer the first load: names the
// server, retries on demand, when the network comes back and every 15 seconds,
// and offers the Change Server window. When the engine refused the server's
// certificate, the program puts in the page's address why and the
// certificate, and whether the person may trust it. When the person cancelled
// the server's sign-in prompt, the page says the server wants a password and
// tries again only when asked, since each try asks for the password again.
"use strict";

const status = document.getElementById("status");
const retryButton = document.getElementById("retry");

function serverOf(text) {
  if (text === null) return null;
  try {
    const address = new URL(text);
    return address.protocol === "https:" || address.protocol === "http:" ? address : null;
  } catch {
    return null;
  }
}

const query = new URLSearchParams(location.search);
const server = serverOf(query.get("server"));
document.getElementById("server").textContent = server ? server.host : "The server";

if (query.has("problem")) {
  document.getElementById("certificate").hidden = false;
  const fields = { problem: "problem", subject: "subject", issuer: "issuer", "valid-from": "from",
                   "valid-until": "until", fingerprint: "sha256" };
  for (const [id, name] of Object.entries(fields)) {
    document.getElementById(id).textContent = query.get(name) ?? "";
  }
}
const wantsPassword = query.get("signin") === "1";
if (wantsPassword) {
  document.getElementById("heading").textContent = "kestrow needs a password";
  document.getElementById("what").textContent = " wants a password.";
  document.getElementById("advice").textContent = "Try Again asks for it again.";
}
const trustButton = document.getElementById("trust");
if (server && query.get("trust") === "1") {
  trustButton.hidden = false;
  // The program asks the person in a dialog of its own, and loads the
  // server once they agree; the fingerprint names the certificate shown here.
  trustButton.addEventListener("click", () => {
    window.kestrowDesktop.invoke("trust_certificate", { fingerprint: query.get("sha256") ?? "" })
      .catch((reason) => { status.textContent = String(reason); });
  });
}

let statusTimer = null;

// A retry that reaches the server replaces this page with the application;
// one that fails leaves the page as it is.
function retry() {
  if (!server) return;
  status.textContent = "Trying again…";
  clearTimeout(statusTimer);
  statusTimer = setTimeout(() => {
    status.textContent = "Still no answer. kestrow keeps trying.";
  }, 6000);
  location.href = server.href;
}

retryButton.addEventListener("click", retry);
if (!wantsPassword) {
  window.addEventListener("online", retry);
  setInterval(retry, 15000);
}
document.getElementById("change").addEventListener("click", () => {
  window.kestrowDesktop.invoke("change_server", {});
});
retryButton.focus();
