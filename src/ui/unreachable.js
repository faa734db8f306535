// The page shown when the server did not answer the first load: names the
// server, retries on demand, when the network comes back and every 15 seconds,
// and offers the Change Server window.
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

const server = serverOf(new URLSearchParams(location.search).get("server"));
document.getElementById("server").textContent = server ? server.host : "The server";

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
window.addEventListener("online", retry);
setInterval(retry, 15000);
document.getElementById("change").addEventListener("click", () => {
  window.kestrowDesktop.invoke("change_server", {});
});
retryButton.focus();
