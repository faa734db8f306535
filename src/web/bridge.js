// The page-side interface of kestrow desktop's command bridge, injected at
// document start into every frame. Calls travel as POST requests to the
// bridge's scheme; the program decides from the engine's own facts (the
// calling window and the frame's Origin header) whether a call may run.
//
// The program fills in each quoted placeholder (@ around a name) from its own
// definitions (the bridge's endpoint, its command names) before it installs
// the script.
(() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "kestrowDesktop")) return;

  const endpoint = "@endpoint@";
  const fetch = window.fetch.bind(window);
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  async function invoke(command, args) {
    const response = await fetch(endpoint + encodeURIComponent(String(command)), {
      method: "POST",
      body: stringify(args === undefined ? {} : args),
    });
    const text = await response.text();
    if (!response.ok) throw text;
    return text === "" ? null : parse(text);
  }

  // Handlers run only after the program accepted the page's listen call, so a
  // page that may not listen never hears an event.
  const listeners = new Map();

  async function listen(event, handler) {
    if (typeof handler !== "function") throw "listen needs a handler function";
    const id = await invoke("@listen@", { event: String(event) });
    listeners.set(id, { event: String(event), handler });
    return async () => {
      if (!listeners.delete(id)) return;
      await invoke("@unlisten@", { event: String(event), id });
    };
  }

  function deliver(event, payload) {
    for (const listener of Array.from(listeners.values())) {
      if (listener.event !== event) continue;
      try {
        listener.handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, "@deliver@", { value: deliver });
  Object.defineProperty(window, "kestrowDesktop", {
    value: Object.freeze({
      invoke,
      listen,
      window: Object.freeze({
        close: () => invoke("@close@"),
        startDragging: () => invoke("@start_dragging@"),
        toggleMaximize: () => invoke("@toggle_maximize@"),
      }),
    }),
  });
})();
