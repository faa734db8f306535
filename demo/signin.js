// The sign-in pop-up: tells the page that opened it who signed in, then
// closes, as a sign-in provider's page does.

const name = document.getElementById("signin-name");
const status = document.getElementById("signin-status");

document.getElementById("signin-submit").addEventListener("click", () => {
  if (!window.opener) {
    status.textContent = "Open this page from the task list to sign in.";
    return;
  }
  window.opener.postMessage({ signedIn: name.value.trim() || "someone" }, location.origin);
  window.close();
});
