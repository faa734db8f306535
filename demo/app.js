// The stand-in kestrow web application: a task list at "/" and one page per
// task at "/tasks/<n>", switched in place without reloading.

import { desktopBridge, renderDesktopPanel, startDesktop } from "./desktop.js";
import { report } from "./report.js";
import { taskById, tasks } from "./tasks.js";

const list = document.getElementById("task-list");
const count = document.getElementById("task-count");
const detail = document.getElementById("task-detail");
const desktopPanel = {
  facts: document.getElementById("desktop-facts"),
  status: document.getElementById("desktop-status"),
};

function selectedTaskId(path = location.pathname) {
  const match = /^\/tasks\/(\d+)\/?$/.exec(path);
  return match ? Number(match[1]) : null;
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function renderList(selected) {
  const open = tasks.filter((task) => !task.done).length;
  count.textContent = `${open} open`;
  list.replaceChildren(
    ...tasks.map((task) => {
      const item = element("li", "task" + (task.done ? " done" : "") + (task.id === selected ? " selected" : ""));
      const check = element("input");
      check.type = "checkbox";
      check.checked = task.done;
      check.setAttribute("aria-label", `Done: ${task.title}`);
      check.addEventListener("change", () => {
        task.done = check.checked;
        render();
      });
      const link = element("a", "task-title", task.title);
      link.href = `/tasks/${task.id}`;
      link.dataset.route = "";
      const meta = element("span", "task-meta");
      meta.append(element("span", "tag", task.tag), element("span", "due", task.due));
      item.append(check, link, meta);
      return item;
    }),
  );
}

function renderDetail(selected) {
  if (selected === null) {
    detail.replaceChildren(
      element("h2", "", "Pick a task"),
      element("p", "muted", "Choose a task on the left to see its notes."),
    );
    return;
  }
  const task = taskById(selected);
  if (!task) {
    detail.replaceChildren(element("h2", "", `No task ${selected}`), element("p", "muted", "It may have been deleted."));
    return;
  }
  const meta = element("p", "task-meta");
  meta.append(element("span", "tag", task.tag), element("span", "due", `Due ${task.due}`));
  detail.replaceChildren(
    element("p", "eyebrow", `Task ${task.id}` + (task.done ? " · done" : "")),
    element("h2", "", task.title),
    meta,
    element("p", "notes", task.notes),
  );
}

function render() {
  const selected = selectedTaskId();
  renderList(selected);
  renderDetail(selected);
  renderDesktopPanel(desktopPanel);
}

// Opens a page of the app in place (the address changes, the page stays).
export function openPath(path) {
  if (path !== location.pathname) history.pushState(null, "", path);
  render();
}

document.addEventListener("click", (event) => {
  const link = event.target.closest("a[data-route]");
  if (!link || event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
  event.preventDefault();
  openPath(new URL(link.href).pathname);
});
window.addEventListener("popstate", render);
matchMedia("(prefers-color-scheme: dark)").addEventListener("change", render);

render();
startDesktop({ actions: document.getElementById("desktop-actions"), onChange: render, onOpen: openPath });

window.addEventListener("load", () => {
  report("load", {
    title: document.title,
    href: location.href,
    darkScheme: matchMedia("(prefers-color-scheme: dark)").matches,
    desktop: desktopBridge() !== null,
  });
});
