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

  // Opens and closes viewer windows from the page, as the web application
  // would; pauses after the first one so the bench can measure.
  async function growth() {
    for (let i = 1; i <= config.viewers; i++) {
      const handle = window.open(`${config.viewerPath}?i=${i}`, "_blank");
      if (i === 1) await report("bench-viewer-opened", { handle: handle !== null });
      const loaded = await fetch(`/__bench/viewer-loaded?i=${i}`).then(
        (response) => response.ok,
        () => false,
      );
      if (!loaded) {
        await report("bench-growth-stopped", { at: i, reason: "the viewer window did not load" });
        return;
      }
      let closed = null;
      if (handle) {
        handle.close();
        closed = await waitUntilClosed(handle, 5000);
      } else {
        await sleep(300);  // the viewer closes itself when it has no opener
      }
      if (i === 1) {
        await report("bench-growth-first", { closed });
        await fetch("/__bench/go-growth");
      }
    }
    await report("bench-growth-done", { count: config.viewers });
  }

  async function afterLoad() {
    // Held by the server until the bench has measured memory and idle CPU.
    await fetch("/__bench/go");
    if (config.mode === "growth") return growth();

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
      const listening = await listenForEvents();
      await report("bench-events-ready", { listening });
    } catch (error) {
      await report("bench-events-ready", { listening: false, error: String(error) });
    }
  }

  addEventListener("load", () => {
    const wall = wallNow();
    report("bench-load", { wall, crossOriginIsolated: self.crossOriginIsolated }).then(afterLoad);
  });
})();
