// What the page knows of the desktop program, and what it asks of it.
// kestrow desktop injects `window.kestrowDesktop` into every frame; in a
// browser tab it is absent and the panel says so.

import { runPageCommand } from "./commands.js";
import { report } from "./report.js";
import { taskById, tasks } from "./tasks.js";

const reminderTask = 7;

// What the program told the page so far; the panel shows it.
const state = {
  attach: null, // the attach reply
  problem: null, // the last error text from the program
  lastCommand: null, // the last "kestrow:command" payload
  status: "", // what the last button did
};

let rerender = () => {};
let openPath = () => {};

export function desktopBridge() {
  return window.kestrowDesktop ?? null;
}

function prefersDark() {
  return matchMedia("(prefers-color-scheme: dark)").matches;
}

function describeCommand(payload) {
  if (typeof payload === "string") return payload;
  if (payload && typeof payload.open === "string") {
    return payload.notification ? `open ${payload.open} (notification ${payload.notification})` : `open ${payload.open}`;
  }
  return JSON.stringify(payload);
}

function show(status) {
  state.status = status;
  rerender();
}

// Errors from the program are strings; anything else is a fault of the page.
function errorText(error) {
  return typeof error === "string" ? error : String(error);
}

function onCommand({ payload }) {
  state.lastCommand = payload;
  report("command", { payload });
  if (payload && typeof payload.open === "string") openPath(payload.open);
  if (typeof payload === "string") runPageCommand(payload, { hotkey: state.attach?.hotkey, render: rerender });
  rerender();
}

// Connects to the program once, when the page starts: asks for its version
// and hotkey, and listens for the commands it sends (menus, the hotkey,
// notification clicks).
export async function startDesktop({ actions, onChange, onOpen }) {
  rerender = onChange;
  openPath = onOpen;
  const desktop = desktopBridge();
  if (!desktop) return;
  buildActions(actions);
  try {
    state.attach = await desktop.invoke("attach", {});
    rerender();
    report("attach", { reply: state.attach });
  } catch (error) {
    state.problem = errorText(error);
    report("attach-error", { error: state.problem });
  }
  try {
    await desktop.listen("kestrow:command", onCommand);
    report("listening");
  } catch (error) {
    state.problem = errorText(error);
  }
  rerender();
}

async function sendReminder() {
  const task = taskById(reminderTask);
  try {
    await desktopBridge().invoke("notify", {
      title: "Due soon",
      body: `${task.title} · ${task.due}`,
      path: `/tasks/${task.id}`,
      notification: `due-${task.id}`,
    });
    show("Notification sent. Click it to open the task.");
  } catch (error) {
    show(`Couldn't notify: ${errorText(error)}`);
  }
}

async function setBadge(input) {
  const count = Number(input.value);
  try {
    await desktopBridge().invoke("set_badge", { count });
    show(count === 0 ? "Badge cleared." : `Badge set to ${count}.`);
  } catch (error) {
    show(`Couldn't set the badge: ${errorText(error)}`);
  }
}

// Asks the program to look for a newer version of itself. It shows the user
// what it finds; the reply comes once the user has answered.
const updateReplies = {
  latest: "You have the latest version.",
  offered: "A newer version was offered.",
  busy: "The program is already updating or checking.",
  failed: "The check or the update failed.",
};

async function checkForUpdates() {
  show("Checking for updates…");
  try {
    const reply = await desktopBridge().invoke("check_updates", {});
    show(updateReplies[reply] ?? `Update check: ${reply}`);
    report("check-updates", { reply });
  } catch (error) {
    show(`Couldn't check for updates: ${errorText(error)}`);
    report("check-updates-error", { error: errorText(error) });
  }
}

// A sign-in page in a pop-up of its own (the program opens it in a viewer
// window); it answers this page through window.opener.
function signIn() {
  const popup = window.open("/signin/demo", "signin", "width=460,height=520");
  show(popup ? "Signing in…" : "The sign-in window didn't open.");
}

window.addEventListener("message", (event) => {
  if (event.origin !== location.origin || typeof event.data?.signedIn !== "string") return;
  show(`Signed in as ${event.data.signedIn}.`);
  report("signed-in", { name: event.data.signedIn });
});

// A file the page makes itself: the program shows it in a window of its own.
function openReport() {
  const open = tasks.filter((task) => !task.done);
  const rows = open.map((task) => `<li>${task.title} · due ${task.due}</li>`).join("");
  const html = `<!doctype html><meta charset="utf-8"><title>Open tasks report</title>` +
    `<h1>Open tasks</h1><ul>${rows}</ul>`;
  window.open(URL.createObjectURL(new Blob([html], { type: "text/html" })));
  show("The report opened in a window of its own.");
}

function element(tag, properties = {}) {
  return Object.assign(document.createElement(tag), properties);
}

function facts() {
  const connected = desktopBridge() !== null;
  const rows = [["Desktop program", connected ? "Connected" : "Not detected", connected]];
  if (state.attach) {
    rows.push(["Version", state.attach.version, null]);
    rows.push(["Global hotkey", state.attach.hotkey ?? "Not registered", state.attach.hotkey !== null]);
  }
  if (state.problem) rows.push(["Problem", state.problem, false]);
  rows.push(["Colour scheme", prefersDark() ? "Dark" : "Light", null]);
  if (state.lastCommand !== null) rows.push(["Last command", describeCommand(state.lastCommand), null]);
  return rows.flatMap(([label, value, good]) => {
    const detail = element("dd", { textContent: value });
    if (good !== null) detail.className = good ? "state-on" : "state-off";
    return [element("dt", { textContent: label }), detail];
  });
}

// Buttons to try the desktop features; built once, when the program is there.
function buildActions(container) {
  const notify = element("button", { type: "button", id: "send-notification", textContent: "Send a notification" });
  notify.addEventListener("click", sendReminder);

  const count = element("input", { type: "number", id: "badge-count", min: "0", value: "3" });
  count.setAttribute("aria-label", "Badge count");
  const badge = element("button", { type: "button", id: "set-badge", textContent: "Set badge" });
  badge.addEventListener("click", () => setBadge(count));
  const badgeRow = element("div", { className: "badge-row" });
  badgeRow.append(count, badge);

  const updates = element("button", { type: "button", id: "check-updates", textContent: "Check for updates" });
  updates.addEventListener("click", checkForUpdates);

  const signin = element("button", { type: "button", id: "sign-in", textContent: "Sign in (pop-up)" });
  signin.addEventListener("click", signIn);
  const report = element("button", { type: "button", id: "open-report", textContent: "Open a generated report" });
  report.addEventListener("click", openReport);
  // A page of the app asked for in a new window is shown here instead.
  const inApp = element("a", { id: "open-task-in-new-window", href: "/tasks/3", target: "_blank",
                               textContent: "Task 3 in a new window" });

  container.replaceChildren(notify, badgeRow, element("p", { className: "muted", textContent: "0 clears the badge." }),
                            updates, signin, report, inApp);
}

// The "Desktop integration" panel: what the program said, and the status of
// the last button.
export function renderDesktopPanel({ facts: list, status }) {
  list.replaceChildren(...facts());
  status.textContent = state.status;
}
