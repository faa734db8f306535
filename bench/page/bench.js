// The bench's half inside the page. The bench's server puts this script and
// its settings (window.__benchConfig) into the stand-in web application's
// page; everything it measures goes back to that server as reports
// (POST /__report, {kind, ...}).
//
// Clocks: durations are performance.now() differences (full resolution when
// the page is cross-origin isolated, which the server's COOP and COEP headers
// make it); moments compared with the bench's own clock are wall-clock
// milliseconds, performance.timeOrigin + performance.now(), the same domain
// as Python's time.time() * 1000.
(() => {
  "use strict";
  const config = window.__benchConfig;
  if (!config) return;

  const wallNow = () => performance.timeOrigin + performance.now();

  function report(kind, data = {}) {
    return fetch("/__report", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ ...data, kind }),
    }).then(
      () => undefined,
      () => undefined,
    );
  }

  // The smallest step performance.now() takes, in milliseconds.
  function timerResolution() {
    let smallest = Infinity;
    let last = performance.now();
    for (let steps = 0, spins = 0; steps < 50 && spins < 5e6; spins++) {
      const now = performance.now();
      if (now !== last) {
        smallest = Math.min(smallest, now - last);
        last = now;
        steps++;
      }
    }
    return smallest;
  }

  // One call of the native side that answers at once: the program's attach
  // command, or the floor's constant custom-scheme reply.
  function bridgeCall() {
    if (config.bridge === "kestrow") return () => window.kestrowDesktop.invoke("attach", {});
    if (config.bridge === "scheme") {
      return () =>
        fetch("bench://localhost/attach", { method: "POST", body: "{}" }).then((response) => {
          if (!response.ok) throw new Error(`status ${response.status}`);
          return response.text();
        });
    }
    return null;
  }

  async function measureBridge(call) {
    for (let i = 0; i < config.warmupCalls; i++) await call();
    const durations = new Array(config.bridgeCalls);
    for (let i = 0; i < config.bridgeCalls; i++) {
      const start = performance.now();
      await call();
      durations[i] = performance.now() - start;
    }
    return durations;
  }

  // Listens as soon as the page starts, so the bench's handler is the first
  // to hear an event: the stand-in application's own handler (which opens
  // the task and redraws the page, several milliseconds of the page's work)
  // runs after it, and the figure is the program's delivery alone.
  async function listenForEvents() {
    const received = (payload) => {
      const wall = wallNow();
      report("bench-event", { wall, open: payload && payload.open });
    };
    if (config.bridge === "kestrow") {
      await window.kestrowDesktop.listen("kestrow:command", ({ payload }) => received(payload));
      return true;
    }
    if (config.bridge === "scheme") {
      window.__benchEvent = received;
      return true;
    }
    return false;
  }

  function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  async function waitUntilClosed(handle, timeoutMs) {
    const deadline = performance.now() + timeoutMs;
    while (!handle.closed && performance.now() < deadline) await sleep(20);
    return handle.closed;
  }

  // Opens `url` in a new window from a person's click, as the program
  // requires (a window a script asks for on its own opens nothing): a
  // transparent button over the whole page, which the bench clicks on the
  // display. Answers the window's handle, or null.
  function openOnClick(url) {
    return new Promise((resolve, reject) => {
      const button = document.createElement("button");
      button.setAttribute("aria-label", "Open the viewer");
      button.style.cssText =
        "position:fixed;inset:0;width:100vw;height:100vh;opacity:0;z-index:2147483647;border:0";
      button.addEventListener(
        "click",
        () => {
          button.remove();
          resolve(window.open(url, "_blank"));
        },
        { once: true },
      );
      document.body.append(button);
      // Laid out and drawn before the bench clicks.
      requestAnimationFrame(() =>
        requestAnimationFrame(() =>
          fetch("/__bench/click").then((response) => {
            if (!response.ok) {
              button.remove();
              reject(new Error("the bench could not click the page"));
            }
          }, reject),
        ),
      );
    });
  }

  // One viewer window opened from the page by a click, as a person opens
  // one, and closed again once it loaded; `opened` runs in between.
  async function openAndCloseViewer(i, opened = async () => {}) {
    const handle = await openOnClick(`${config.viewerPath}?i=${i}`);
    await opened(handle);
    const loaded = await fetch(`/__bench/viewer-loaded?i=${i}`).then(
      (response) => response.ok,
      () => false,
    );
    if (!loaded) return { loaded, closed: null };
    if (!handle) {
      await sleep(300); // the viewer closes itself when it has no opener
      return { loaded, closed: null };
    }
    handle.close();
    return { loaded, closed: await waitUntilClosed(handle, 5000) };
  }

  // Opens and closes viewer windows; pauses after the first one so the bench
  // can measure.
  async function growth() {
    for (let i = 1; i <= config.viewers; i++) {
      const { loaded, closed } = await openAndCloseViewer(i, (handle) =>
        i === 1 ? report("bench-viewer-opened", { handle: handle !== null }) : undefined,
      );
      if (!loaded) {
        await report("bench-growth-stopped", { at: i, reason: "the viewer window did not load" });
        return;
      }
      if (i === 1) {
        await report("bench-growth-first", { closed });
        await fetch("/__bench/go-growth");
      }
    }
    await report("bench-growth-done", { count: config.viewers });
  }

  // An in-app navigation, as a click on one of the application's links.
  function navigate(step) {
    const link = document.createElement("a");
    link.href = `/tasks/${(step % 40) + 1}`;
    link.dataset.route = "";
    document.body.append(link);
    link.click();
    link.remove();
    return new Promise((resolve) => requestAnimationFrame(resolve));
  }

  // A day of use, compressed: in-app navigations, notifications and badge
  // updates in turn, a viewer window opened and closed every so often; waits
  // at every checkpoint until the bench has measured.
  async function workingDay() {
    const checkpoints = new Set(config.checkpoints);
    const desktop = window.kestrowDesktop;
    const kinds = config.dayKinds;
    for (let step = 1; step <= config.daySteps; step++) {
      try {
        switch (kinds[step % kinds.length]) {
          case "navigate":
            await navigate(step);
            break;
          case "notify":
            await desktop.invoke("notify", {
              title: `Due soon (${step})`,
              body: "Prepare the demo for Friday",
              path: `/tasks/${(step % 40) + 1}`,
              notification: `due-${step}`,
            });
            break;
          case "badge":
            await desktop.invoke("set_badge", { count: step % 100 });
            break;
          default:
            throw new Error(`no step ${kinds[step % kinds.length]}`);
        }
        if (config.viewerEvery && step % config.viewerEvery === 0) {
          const { loaded } = await openAndCloseViewer(`day-${step}`);
          if (!loaded) throw new Error("the viewer window did not load");
        }
      } catch (error) {
        await report("bench-day-stopped", { at: step, reason: String(error) });
        return;
      }
      if (checkpoints.has(step)) await fetch(`/__bench/checkpoint/${step}`);
    }
    await report("bench-day-done", { steps: config.daySteps });
  }

  async function afterLoad() {
    // Held by the server until the bench has measured memory and idle CPU.
    await fetch("/__bench/go");
    if (config.mode === "growth") return growth();
    if (config.mode === "day") return workingDay();

    const call = bridgeCall();
    if (call) {
      try {
        const durations = await measureBridge(call);
        await report("bench-bridge", {
          durations,
          resolution: timerResolution(),
          crossOriginIsolated: self.crossOriginIsolated,
        });
      } catch (error) {
        await report("bench-bridge", { error: String(error) });
      }
    } else {
      await report("bench-bridge", { skipped: true });
    }

    try {
      await report("bench-events-ready", { listening: await listening });
    } catch (error) {
      await report("bench-events-ready", { listening: false, error: String(error) });
    }
  }

  const listening = config.mode === "measure" ? listenForEvents() : Promise.resolve(false);

  addEventListener("load", () => {
    const wall = wallNow();
    // The first screenful: two frames drawn after the load event.
    requestAnimationFrame(() =>
      requestAnimationFrame(() => report("bench-first-screen", { wall: wallNow() })),
    );
    report("bench-load", { wall, crossOriginIsolated: self.crossOriginIsolated }).then(afterLoad);
  });
})();
