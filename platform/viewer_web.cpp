// The viewer in a web page: the window is the element around the page's canvas (Module.canvas, else
// the page's first canvas), the one that goes full screen; the canvas is where the picture goes
// in it. The window's inside is that element's width and, out of full screen, the browser
// window's height less what the element's neighbours in the page's flow take (the page's title
// line and controls), so that nothing lies over the picture. Keys, clicks and pointer moves queue
// up in the page until NextEvent takes them. A browser cannot wait in a call: a NextEvent that
// waits puts the module to sleep (Asyncify) until an event comes, the page wakes it
// (Module.zelvaneWake) or the time is up, and one that only looks gives the page a turn after a
// few milliseconds of work, so that it keeps refreshing and taking input while the show runs.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/scaling.h"
#include "platform/viewer.h"

struct viewer::Window {
  Scaling scaling = Scaling::Whole;
  int width = 0, height = 0;  // of the picture shown
  HeldPicture held;           // kept where the canvas holds the picture scaled (Sharp)
  Scaler scaler;
  std::vector<uint32_t> scaled;  // 0x00RRGGBB
  std::vector<uint32_t> rgba;    // bytes R, G, B, 255 for the canvas
};

// The page's side. Events are [kind, key, alt, repeat, x, y], kind by the numbers of
// viewer::Event's kinds, the key by its name (viewer.h); at most a few hundred wait, the oldest
// going first. After each, Module.zelvaneInput (when the page has one) may take them at once; a
// key it acts on goes no further.
// clang-format off
EM_JS(int, ViewerPage, (), { return typeof document === 'object' && typeof window === 'object'; });

EM_JS(int, ViewerOpen, (const char* title), {
  const canvas = Module.canvas || document.querySelector('canvas');
  if (!canvas || !canvas.parentElement) return 0;
  const stage = canvas.parentElement;
  const v = {canvas, stage, context: canvas.getContext('2d', {alpha: false}), events: [],
             undo: [], wake: null, refreshedAt: performance.now(), turns: [],
             channel: new MessageChannel()};
  Module.zelvaneViewer = v;
  Module.zelvaneWake = () => { if (v.wake) v.wake(); };
  v.channel.port1.onmessage = () => v.turns.shift()();
  const refresh = (now) => {
    v.refreshedAt = now;
    Module._zelvane_viewer_refreshed();
    if (Module.zelvaneViewer === v) requestAnimationFrame(refresh);
  };
  requestAnimationFrame(refresh);
  if (title) document.title = UTF8ToString(title);
  const queue = (event) => {
    const last = v.events[v.events.length - 1];
    if (event[0] === 2 && last && last[0] === 2) v.events.pop();  // moves: only the latest
    v.events.push(event);
    if (v.events.length > 256) v.events.shift();
    Module._zelvane_viewer_queued();
    Module.zelvaneWake();
    return Module.zelvaneInput ? Module.zelvaneInput(event) : false;
  };
  const names = {' ': 'Space', ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up',
                 ArrowDown: 'Down'};
  const named = /^(Enter|Escape|Tab|Backspace|Delete|Insert|Home|End|PageUp|PageDown|F([1-9]|1[0-2]))$/;
  const nameOf = (key) => names[key] || (named.test(key) ? key
      : /^[A-Za-z0-9]$/.test(key) ? key.toLowerCase() : "");
  // Keys the focus takes itself: a field's typing, a button's or a link's Space and Enter; and
  // all of them while a modal dialog is open.
  const taken = (e) => {
    if (e.ctrlKey || e.metaKey || document.querySelector('dialog[open]')) return true;
    const target = e.target;
    if (!target || !target.matches) return false;
    if (target.matches('input:not([type=range]), select, textarea, [contenteditable]')) return true;
    return (e.key === ' ' || e.key === 'Enter') && !e.altKey &&
           target.closest('button, a, summary') !== null;
  };
  const where = (event) => {
    const box = stage.getBoundingClientRect();
    return [Math.floor(event.clientX - box.left), Math.floor(event.clientY - box.top)];
  };
  const listen = (target, name, handler) => {
    target.addEventListener(name, handler);
    v.undo.push(() => target.removeEventListener(name, handler));
  };
  // A browser that left full screen on an Escape of its own may still hand that Escape on.
  let leftFullscreenAt = -Infinity;
  listen(document, 'keydown', (e) => {
    if (taken(e)) return;
    if (e.key === 'Escape' && performance.now() - leftFullscreenAt < 500) return;
    if (queue([0, nameOf(e.key), e.altKey ? 1 : 0, e.repeat ? 1 : 0, 0, 0])) e.preventDefault();
  });
  listen(canvas, 'pointerdown', (e) => queue([1, 0, 0, 0, ...where(e)]));
  listen(canvas, 'pointermove', (e) => queue([2, 0, 0, 0, ...where(e)]));
  listen(window, 'pagehide', () => queue([3, 0, 0, 0, 0, 0]));
  const fit = () => Module._zelvane_viewer_fit();
  listen(window, 'resize', fit);
  listen(document, 'fullscreenchange', () => {
    if (!document.fullscreenElement) leftFullscreenAt = performance.now();
    fit();
  });
  const neighbours = new ResizeObserver(fit);
  for (const other of stage.parentElement.children) if (other !== stage) neighbours.observe(other);
  v.undo.push(() => neighbours.disconnect());
  return 1;
});

EM_JS(void, ViewerClose, (), {
  const v = Module.zelvaneViewer;
  if (!v) return;
  for (const undo of v.undo) undo();
  delete Module.zelvaneViewer;
  delete Module.zelvaneWake;
});

// The window's inside in CSS pixels, and device pixels per CSS pixel.
EM_JS(void, ViewerArea, (double* area), {
  const v = Module.zelvaneViewer;
  const stage = v.stage;
  let height = stage.clientHeight;
  if (document.fullscreenElement !== stage) {
    height = window.innerHeight;
    for (const other of stage.parentElement.children) {
      const position = getComputedStyle(other).position;
      if (other !== stage && position !== 'absolute' && position !== 'fixed')
        height -= other.offsetHeight;
    }
  }
  HEAPF64[area >> 3] = stage.clientWidth;
  HEAPF64[(area >> 3) + 1] = height;
  HEAPF64[(area >> 3) + 2] = window.devicePixelRatio || 1;
});

// The canvas made width x height, the pixels put in it, its size on the page set.
EM_JS(void, ViewerDraw, (const uint8_t* rgba, int width, int height), {
  const v = Module.zelvaneViewer;
  if (v.canvas.width !== width || v.canvas.height !== height) {
    v.canvas.width = width;
    v.canvas.height = height;
  }
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  v.context.putImageData(new ImageData(pixels, width, height), 0, 0);
});

// The canvas made width x height and black (a canvas without alpha is black when sized).
EM_JS(void, ViewerBlank, (int width, int height), {
  const v = Module.zelvaneViewer;
  if (v.canvas.width !== width || v.canvas.height !== height) {
    v.canvas.width = width;
    v.canvas.height = height;
  } else {
    v.context.fillStyle = '#000';
    v.context.fillRect(0, 0, width, height);
  }
});

// Sleeps until an event comes, the page wakes the module or `milliseconds` have passed.
EM_JS(void, ViewerWait, (int milliseconds), {
  return Asyncify.handleSleep((wakeUp) => {
    const v = Module.zelvaneViewer;
    let timer = 0;
    const done = () => {
      clearTimeout(timer);
      if (v.wake === done) v.wake = null;
      wakeUp();
    };
    v.wake = done;
    timer = setTimeout(done, milliseconds);
  });
});

// Sleeps for a turn of the page's event loop. Firefox holds its refreshes back while posted
// messages keep coming: a refresh owed for longer than a frame and a half is waited for, so that
// frames are drawn on the way in every engine (a hidden page has none to wait for).
EM_JS(void, ViewerTurn, (), {
  return Asyncify.handleSleep((wakeUp) => {
    const v = Module.zelvaneViewer;
    if (performance.now() - v.refreshedAt > 25 && document.visibilityState === 'visible') {
      requestAnimationFrame(() => wakeUp());
    } else {
      v.turns.push(wakeUp);
      v.channel.port2.postMessage(0);
    }
  });
});

EM_JS(void, ViewerSize, (double width, double height), {
  const style = Module.zelvaneViewer.canvas.style;
  style.width = `${width}px`;
  style.height = `${height}px`;
});

// The oldest event: its numbers in `event`, its key's name in `key` (`size` bytes).
EM_JS(int, ViewerTake, (int* event, char* key, int size), {
  const v = Module.zelvaneViewer;
  if (!v || !v.events.length) return 0;
  const e = v.events.shift();
  HEAP32.set([e[0], 0, e[2], e[3], e[4], e[5]], event >> 2);
  stringToUTF8(e[1] || "", key, size);
  return 1;
});

EM_JS(void, ViewerTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, ViewerFullscreen, (int on), {
  const stage = Module.zelvaneViewer.stage;
  if (on && document.fullscreenElement !== stage) stage.requestFullscreen().catch(() => {});
  if (!on && document.fullscreenElement) document.exitFullscreen().catch(() => {});
});

EM_JS(int, ViewerIsFullscreen, (), {
  const v = Module.zelvaneViewer;
  return v && document.fullscreenElement === v.stage ? 1 : 0;
});

EM_JS(double, ScreenArea, (int height), {
  return height ? window.screen.availHeight : window.screen.availWidth;
});
// clang-format on

namespace viewer {
namespace {

Window* Opened = nullptr;
double LastTurn = 0;  // when the page last had a turn (emscripten_get_now)
// Told by the page, so that a look costs no call out of the module: whether events may be
// waiting, and whether the page has refreshed since the last picture was drawn.
bool EventsWaiting = false;
bool RefreshedSince = true;

void Draw(const std::vector<uint32_t>& rgba, int width, int height) {
  ViewerDraw(reinterpret_cast<const uint8_t*>(rgba.data()), width, height);
  RefreshedSince = false;
}

// Work longer than this without a turn for the page, and it stops answering.
constexpr double TurnEvery = 8;

struct Area {
  double width = 0, height = 0, ratio = 1;
};

Area AreaNow() {
  double values[3] = {0, 0, 1};
  ViewerArea(values);
  return {values[0], values[1], values[2] > 0 ? values[2] : 1};
}

void ToRgba(const uint32_t* pixels, size_t stride, int width, int height,
            std::vector<uint32_t>& rgba) {
  rgba.resize(static_cast<size_t>(width) * height);
  uint32_t* out = rgba.data();
  for (int r = 0; r < height; ++r) {
    const uint32_t* in = pixels + static_cast<size_t>(r) * stride;
    for (int c = 0; c < width; ++c) {
      const uint32_t p = in[c];
      *out++ = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
  }
}

// The canvas's size on the page, and with Sharp its pixels, for the window as it is now. The
// browser enlarges the canvas by repeating its pixels (the page's canvas is never smoothed), which
// is what the scaler does for a whole factor, so a whole factor keeps the picture's own pixels in
// the canvas. A picture that does not fit at one CSS pixel a pixel is reduced to fill the window,
// not left at one device pixel a pixel, which on a phone would be a third of its screen.
void Fit(Window& w) {
  if (w.width <= 0 || w.height <= 0) return;
  const Area area = AreaNow();
  const double scale = std::min(area.width / w.width, area.height / w.height);
  if (!(scale > 0)) return;
  const int deviceWidth = static_cast<int>(std::floor(area.width * area.ratio));
  const int deviceHeight = static_cast<int>(std::floor(area.height * area.ratio));
  const Placement placed = Place(w.width, w.height, deviceWidth, deviceHeight, w.scaling);
  if (w.scaling == Scaling::Sharp) {
    if (placed.width <= 0 || placed.height <= 0) return;
    w.scaled.assign(static_cast<size_t>(placed.width) * placed.height, 0);
    Placement at = placed;
    at.x = at.y = 0;
    w.scaler.Draw(w.held.View(), at, w.scaled.data(), static_cast<size_t>(placed.width));
    ToRgba(w.scaled.data(), static_cast<size_t>(placed.width), placed.width, placed.height, w.rgba);
    Draw(w.rgba, placed.width, placed.height);
    ViewerSize(placed.width / area.ratio, placed.height / area.ratio);
    return;
  }
  if (scale >= 1 && placed.width >= w.width) {
    const double factor = static_cast<double>(placed.width / w.width) / area.ratio;
    ViewerSize(w.width * factor, w.height * factor);
  } else {
    ViewerSize(w.width * scale, w.height * scale);
  }
}

}  // namespace

bool Start(const char*, unsigned, std::string& error) {
  if (ViewerPage()) return true;
  error = "no web page here to show a window in";
  return false;
}

bool UsableArea(int& width, int& height) {
  if (!ViewerPage()) return false;
  width = static_cast<int>(ScreenArea(0));
  height = static_cast<int>(ScreenArea(1));
  return width > 0 && height > 0;
}

Window* Open(const WindowRequest& request, std::string& error) {
  if (Opened) {
    error = "the page's window is open already";
    return nullptr;
  }
  if (!ViewerOpen(request.title)) {
    error = "the page has no canvas to show the window in";
    return nullptr;
  }
  Opened = new Window;
  // The first frame goes up before the page's first turn.
  LastTurn = emscripten_get_now();
  if (request.width > 0 && request.height > 0) {
    Opened->width = request.width;
    Opened->height = request.height;
    Opened->rgba.assign(static_cast<size_t>(request.width) * request.height, 0xFF000000u);
    ViewerBlank(request.width, request.height);
    Fit(*Opened);
  }
  if (request.fullscreen) ViewerFullscreen(1);
  return Opened;
}

void Close(Window* window) {
  if (!window) return;
  ViewerClose();
  if (window == Opened) Opened = nullptr;
  delete window;
}

void Present(Window* window, const Picture& picture, Scaling scaling) {
  Window& w = *window;
  w.scaling = scaling;
  w.width = picture.width;
  w.height = picture.height;
  if (scaling == Scaling::Sharp || picture.paletted) w.held.Keep(picture);
  if (scaling == Scaling::Whole) {
    if (picture.paletted) {
      ToRgba(w.held.pixels.data(), static_cast<size_t>(w.held.width), w.width, w.height, w.rgba);
    } else {
      ToRgba(picture.rgb, picture.stride, w.width, w.height, w.rgba);
    }
    Draw(w.rgba, w.width, w.height);
  }
  Fit(w);
}

namespace {

bool Take(Event& event) {
  int values[6] = {};
  char key[16] = {};
  if (!EventsWaiting) return false;
  if (!ViewerTake(values, key, sizeof key)) {
    EventsWaiting = false;
    return false;
  }
  event = Event{};
  event.kind = static_cast<Event::Kind>(values[0]);
  event.key = key;
  event.alt = values[2] != 0;
  event.repeat = values[3] != 0;
  event.x = values[4];
  event.y = values[5];
  return true;
}

}  // namespace

bool NextEvent(Window*, Event& event, int milliseconds) {
  if (Take(event)) return true;
  // The clock is read at every 16th look only: a look comes with every frame, and reading it
  // costs as much as a tenth of a frame's work.
  static unsigned looks = 0;
  if (milliseconds > 0) {
    ViewerWait(milliseconds);
  } else if (++looks % 16 == 0 && emscripten_get_now() - LastTurn >= TurnEvery) {
    ViewerTurn();
  } else {
    return false;
  }
  LastTurn = emscripten_get_now();
  return Take(event);
}

bool Refreshed(const Window*) {
  return RefreshedSince;
}

void SetScaling(Window* window, Scaling scaling) {
  Window& w = *window;
  if (w.scaling == scaling) return;
  w.scaling = scaling;
  if (scaling == Scaling::Whole) {
    const Picture kept = w.held.View();
    ToRgba(kept.rgb, kept.stride, w.width, w.height, w.rgba);
    Draw(w.rgba, w.width, w.height);
  } else if (w.rgba.size() == static_cast<size_t>(w.width) * w.height) {
    // The picture as the canvas holds it, bytes R, G, B, 255, back to 0x00RRGGBB.
    w.held.staying = nullptr;
    w.held.width = w.width;
    w.held.height = w.height;
    w.held.pixels.resize(w.rgba.size());
    for (size_t i = 0; i < w.rgba.size(); ++i) {
      const uint32_t p = w.rgba[i];
      w.held.pixels[i] = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
  }
  Fit(w);
}

void SetTitle(Window*, const char* title) {
  ViewerTitle(title);
}

void SetFullscreen(Window*, bool on) {
  ViewerFullscreen(on ? 1 : 0);
}

bool IsFullscreen(const Window*) {
  return ViewerIsFullscreen() != 0;
}

}  // namespace viewer

// The page's events that change the window's size call back here.
extern "C" EMSCRIPTEN_KEEPALIVE void zelvane_viewer_fit() {
  if (viewer::Opened) viewer::Fit(*viewer::Opened);
}

// The page queued an event; it refreshed.
extern "C" EMSCRIPTEN_KEEPALIVE void zelvane_viewer_queued() {
  viewer::EventsWaiting = true;
}
extern "C" EMSCRIPTEN_KEEPALIVE void zelvane_viewer_refreshed() {
  viewer::RefreshedSince = true;
}
