#include "platform/sdl/TSdlPlatformData.h"

#include "core/base/TTraceLog.h"
#include "platform/gl/TGlDevice.h"
#include "platform/posix/TProcessLauncher.h"
#include "platform/sdl/CursorPixels.h"
#include "platform/sdl/TGlDeviceLink.h"
#include "platform/sdl/TSdlKeyMap.h"
#include "platform/sdl/WindowManagerPresence.h"

#include <SDL_opengl.h>
#include <atomic>
#include <vector>

namespace TS50 {

namespace {
// How long the mouse must rest before a hover event (the Windows default).
constexpr Uint32 kHoverTimeMs = 400;
constexpr Uint32 kFrameTimerMs = 250;

// Decoration sizes to assume where the window system cannot tell (Windows' usual metrics).
constexpr TWindowFrame kDefaultFrame{2, 2, 4, 4, 23};

// Set while a tick of the frame timer waits in the queue. Ticks do not pile up behind a slow frame,
// as a window timer's do not: a backlog of them would stand before the input that came meanwhile,
// and every two of them render a frame before that input is seen.
std::atomic<bool> gTickPending{false};

Uint32 PushTimerEvent(Uint32 interval, void* param) {
    if (gTickPending.exchange(true)) return interval;
    SDL_Event event{};
    event.type = static_cast<Uint32>(reinterpret_cast<uintptr_t>(param));
    if (SDL_PushEvent(&event) != 1) gTickPending.store(false);
    return interval;
}
} // namespace

TSdlPlatformData::TSdlPlatformData(const str& commandLine, bool allowMultiple)
    : TPlatformData(commandLine, allowMultiple) {
    const Uint32 first = SDL_RegisterEvents(2);
    m_timerEvent = first;
    m_quitEvent = first + 1;
}

TSdlPlatformData::~TSdlPlatformData() {
    if (m_timer) SDL_RemoveTimer(m_timer);
    m_timer = 0;
    if (m_context) OnDeviceDestroyed();
    DestroyWindow();
    if (m_cursor) SDL_FreeCursor(m_cursor);
    m_cursor = nullptr;
}

void TSdlPlatformData::GetPrimaryDisplaySize(int& width, int& height) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        width = height = 0;
        return;
    }
    width = mode.w;
    height = mode.h;
}

void TSdlPlatformData::GetCurrentDisplayModeSize(int& width, int& height) {
    SDL_DisplayMode mode{};
    const int display = m_window ? SDL_GetWindowDisplayIndex(m_window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) {
        GetPrimaryDisplaySize(width, height);
        return;
    }
    width = mode.w;
    height = mode.h;
}

TWindowFrame TSdlPlatformData::GetWindowFrame() {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (m_window && SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0 && top > 0) {
        TWindowFrame frame;
        frame.sizingWidth = left;
        frame.sizingHeight = bottom;
        frame.captionHeight = top - bottom;
        return frame;
    }
    return kDefaultFrame;
}

bool TSdlPlatformData::MakeWindow(int width, int height, int multisample) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, m_windowDepth ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, m_windowDepth ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample > 0 ? multisample : 0);
    // Centred from the start: a window shown at the size it was made for needs no move.
    m_window = SDL_CreateWindow(m_title.CStr(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    m_coversDisplay = false;
    m_windowMultisample = multisample;
    if (!m_window) {
        TraceLog(str::Printf("Cannot create the window: %s", SDL_GetError()));
        return false;
    }
    return true;
}

void TSdlPlatformData::DestroyWindow() {
    if (m_context) SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
    m_contextMultisample = 0;
    if (m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
}

bool TSdlPlatformData::CreateGameWindow(const str& title, int width, int height, bool fullScreen) {
    m_title = title;
    // Full screen on a display of another size draws the screen apart, into buffers of the device's
    // own: a depth and stencil buffer the size of the display would only take memory. Where the
    // window takes the screen after all (a display of the screen's size, or windowed later on), the
    // device draws it apart as well.
    m_windowDepth = !fullScreen;
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    return MakeWindow(width, height, 0);
}

bool TSdlPlatformData::ApplyDeviceSettings(const TDeviceSettings& settings, int& multisample) {
    if (!m_window) return false;
    // Multisampling is fixed when a window is made: another level needs a new window and context,
    // which the renderer sees as the device destroyed and created again.
    if (m_windowMultisample != settings.multisample) {
        if (m_context) OnDeviceDestroyed();
        int width = 0, height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        DestroyWindow();
        // Samples serve only a screen drawn in the window itself, which needs the depth buffer.
        if (settings.multisample > 0) m_windowDepth = true;
        if (!MakeWindow(width, height, settings.multisample)) {
            MakeWindow(width, height, 0);
            return false;
        }
    }
    if (!m_context) {
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            TraceLog(str::Printf("Cannot create the OpenGL context: %s", SDL_GetError()));
            return false;
        }
        int samples = 0;
        if (settings.multisample > 0) SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
        m_contextMultisample = samples;
        ++m_deviceGeneration;
    }
    SDL_GL_MakeCurrent(m_window, m_context);

    // Each setting changes only what differs: every change of a window on X is a round trip, and some
    // wait for a window manager.
    const bool fullScreen = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (settings.windowed) {
        const bool wasFullScreen = fullScreen || m_coversDisplay;
        if (fullScreen) SDL_SetWindowFullscreen(m_window, 0);
        if (m_coversDisplay) SDL_SetWindowBordered(m_window, SDL_TRUE);
        m_coversDisplay = false;
        int width = 0, height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        const bool resized = width != settings.backBufferWidth || height != settings.backBufferHeight;
        if (resized) SDL_SetWindowSize(m_window, settings.backBufferWidth, settings.backBufferHeight);
        // A window made at this size is centred already.
        if (resized || wasFullScreen)
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        // Full screen is the window manager's to grant; without one nothing would change while SDL
        // reports the display's size as the window's. The window is first made to cover the display.
        // Where no window manager runs at all, a window without borders over the display is what
        // full screen would show, and nobody is asked.
        SDL_Rect bounds;
        const int display = SDL_GetWindowDisplayIndex(m_window);
        const bool haveBounds = SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0;
        const bool managed = HasWindowManager(m_window);
        if (!fullScreen && haveBounds) {
            int x = 0, y = 0, width = 0, height = 0;
            SDL_GetWindowPosition(m_window, &x, &y);
            SDL_GetWindowSize(m_window, &width, &height);
            if (x != bounds.x || y != bounds.y) SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
            if (width != bounds.w || height != bounds.h) SDL_SetWindowSize(m_window, bounds.w, bounds.h);
        }
        if (managed || !haveBounds) {
            if (m_coversDisplay) SDL_SetWindowBordered(m_window, SDL_TRUE);
            m_coversDisplay = false;
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else if (!fullScreen) {
            if (!m_coversDisplay) SDL_SetWindowBordered(m_window, SDL_FALSE);
            m_coversDisplay = true;
        }
    }
    SDL_ShowWindow(m_window);
    SDL_StartTextInput();
    if (SDL_GL_SetSwapInterval(settings.waitForRetrace ? 1 : 0) != 0 && settings.waitForRetrace)
        SDL_GL_SetSwapInterval(0);
    m_backBufferWidth = settings.backBufferWidth;
    m_backBufferHeight = settings.backBufferHeight;
    multisample = m_contextMultisample;
    return true;
}

bool TSdlPlatformData::IsWindowedDisplay() const {
    return !m_window || !((SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) || m_coversDisplay);
}

bool TSdlPlatformData::IsWindowForeground() const {
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS);
}

void TSdlPlatformData::PostQuit(int exitCode) {
    SDL_Event event{};
    event.type = m_quitEvent;
    event.user.code = exitCode;
    SDL_PushEvent(&event);
}

void TSdlPlatformData::TakeTimerTick() {
    gTickPending.store(false);
}

void TSdlPlatformData::StartFrameTimer() {
    if (m_timer) SDL_RemoveTimer(m_timer);
    gTickPending.store(false);
    m_timer = SDL_AddTimer(kFrameTimerMs, &PushTimerEvent,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(m_timerEvent)));
}

int TSdlPlatformData::ReadKeyboardModifiers() const {
    const SDL_Keymod state = SDL_GetModState();
    return ((state & KMOD_SHIFT) ? kModShift : 0) | ((state & KMOD_CTRL) ? kModControl : 0);
}

int TSdlPlatformData::MouseModifiers() {
    const SDL_Keymod state = SDL_GetModState();
    return ((state & KMOD_SHIFT) ? kModShift : 0) | ((state & KMOD_CTRL) ? kModControl : 0);
}

void TSdlPlatformData::CaptureMouse(bool capture) {
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void TSdlPlatformData::ShowDeviceCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void TSdlPlatformData::ApplyCursorImage() {
    SDL_Cursor* cursor = nullptr;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (GetCursorImage() && ReadCursorPixels(GetCursorImage(), pixels, width, height) && width > 0 &&
        height > 0) {
        // Engine pixels are bytes blue, green, red, alpha: a little-endian ARGB word.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                                  SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            cursor = SDL_CreateColorCursor(surface, GetCursorHotX(), GetCursorHotY());
            SDL_FreeSurface(surface);
        }
    }
    if (!cursor) cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (!cursor) return;
    SDL_SetCursor(cursor);
    if (m_cursor) SDL_FreeCursor(m_cursor);
    m_cursor = cursor;
    ShowDeviceCursor(IsCursorVisible());
}

str TSdlPlatformData::GetClipboardText() {
    char* text = SDL_GetClipboardText();
    if (!text) return str();
    str result(text);
    SDL_free(text);
    return result;
}

bool TSdlPlatformData::SetClipboardText(const str& text) {
    return SDL_SetClipboardText(text.CStr()) == 0;
}

void TSdlPlatformData::MinimizeWindow() {
    if (m_window) SDL_MinimizeWindow(m_window);
}

void TSdlPlatformData::ShowWindowNormal() {
    if (m_window) SDL_RestoreWindow(m_window);
}

void TSdlPlatformData::RaiseWindow() {
    if (!m_window) return;
    SDL_RestoreWindow(m_window);
    SDL_RaiseWindow(m_window);
}

bool TSdlPlatformData::StartProgram(const str& program, const str& argument) {
    return TProcessLauncher::Start(program.CStr(), {argument.CStr()});
}

void TSdlPlatformData::GetClientSize(int& width, int& height) const {
    width = height = 0;
    if (m_window) SDL_GetWindowSize(m_window, &width, &height);
    if (width <= 0 || height <= 0) TPlatformData::GetClientSize(width, height);
}

void TSdlPlatformData::ClearFrame() {
    if (!m_context) return;
    if (TGlDevice* device = TGlDeviceLink::PeekDevice()) {
        device->ClearScreen();
        return;
    }
    // The whole back buffer is cleared, whatever the graphics device left set; its viewport,
    // scissor, write masks and clear values are put back afterwards, since it keeps them.
    GLint viewport[4] = {};
    GLfloat clearColor[4] = {};
    GLfloat clearDepth = 1.0f;
    GLint clearStencil = 0;
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean depthMask = GL_TRUE;
    GLint stencilMask = ~0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearStencil);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // A render target may still be bound: the window's own buffer is the one to clear.
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    using TBindFramebuffer = void(APIENTRY*)(GLenum, GLuint);
    auto bindFramebuffer = reinterpret_cast<TBindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    if (framebuffer != 0 && bindFramebuffer) bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);

    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(~0u);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glDepthMask(depthMask);
    glStencilMask(static_cast<GLuint>(stencilMask));
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glClearDepth(clearDepth);
    glClearStencil(clearStencil);
    if (framebuffer != 0 && bindFramebuffer)
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

void TSdlPlatformData::PresentFrame() {
    if (!m_context) return;
    // The device shows a screen it drew apart (full screen at another size) before the swap.
    if (TGlDevice* device = TGlDeviceLink::PeekDevice())
        device->Present();
    else
        SDL_GL_SwapWindow(m_window);
}

// --- Input ---

void TSdlPlatformData::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
    case SDL_QUIT:
        OnClose();
        break; // the system asks the program to end: the game decides
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleKey(event.key);
        break;
    case SDL_TEXTINPUT:
        HandleText(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        SetMouseFromWindow(event.motion.x, event.motion.y);
        OnMouseMove(MouseModifiers());
        m_mouseInside = true;
        m_hoverArmed = true;
        m_lastMoveTime = SDL_GetTicks();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        SetMouseFromWindow(event.button.x, event.button.y);
        int button = -1;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT:
            button = 0;
            break;
        case SDL_BUTTON_RIGHT:
            button = 1;
            break;
        case SDL_BUTTON_MIDDLE:
            button = 2;
            break;
        case SDL_BUTTON_X1:
            button = 3;
            break;
        case SDL_BUTTON_X2:
            button = 4;
            break;
        default:
            break;
        }
        if (button >= 0) OnMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN, MouseModifiers());
        break;
    }
    case SDL_MOUSEWHEEL: {
        const int delta = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (delta != 0) OnMouseWheel(delta, MouseModifiers());
        break;
    }
    case SDL_DISPLAYEVENT:
        OnDisplayChange();
        break;
    default:
        break;
    }
}

void TSdlPlatformData::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetActive(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        SetActive(false);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        OnClose();
        break;
    case SDL_WINDOWEVENT_ENTER:
        m_mouseInside = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (m_mouseInside) OnMouseLeave();
        m_mouseInside = false;
        m_hoverArmed = false;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        m_minimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        m_minimised = false;
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        OnDisplayChange();
        break;
    default:
        break;
    }
}

void TSdlPlatformData::CheckHover() {
    if (!m_hoverArmed || !m_mouseInside) return;
    const Uint32 now = SDL_GetTicks();
    if (now - m_lastMoveTime < kHoverTimeMs) return;
    // Hovering is asked for again after each hover, so a resting mouse hovers again later.
    m_lastMoveTime = now;
    OnMouseHover();
}

void TSdlPlatformData::HandleKey(const SDL_KeyboardEvent& event) {
    const int virtualKey = TSdlKeyMap::ToVirtualKey(event.keysym);
    const Uint16 state = event.keysym.mod;
    int modifiers = ((state & KMOD_SHIFT) ? kModShift : 0) | ((state & KMOD_CTRL) ? kModControl : 0) |
                    (TSdlKeyMap::IsExtendedKey(event.keysym) ? kModExtended : 0);
    const bool down = event.type == SDL_KEYDOWN;
    if (virtualKey != 0) {
        if (state & KMOD_ALT) {
            if (down)
                OnAltKeyDown(virtualKey, modifiers);
            else
                OnAltKeyUp(virtualKey, modifiers);
        } else if (down) {
            OnKeyDown(virtualKey, modifiers);
        } else {
            OnKeyUp(virtualKey, modifiers);
        }
    }
    // The characters Windows sends for keys that SDL's text input leaves out.
    if (down)
        if (const unsigned character = TSdlKeyMap::ControlCharacter(event.keysym, state))
            OnCharacter(character, modifiers);
}

void TSdlPlatformData::HandleText(const char* utf8) {
    const int modifiers = ReadKeyboardModifiers();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        unsigned codePoint = Utf8Decode(reinterpret_cast<const char*>(p));
        p += Utf8SequenceBytes(reinterpret_cast<const char*>(p));
        if (codePoint == 0) continue;
        // As UTF-16 units, the way the window procedure receives them.
        if (codePoint > 0xFFFF) {
            codePoint -= 0x10000;
            OnCharacter(0xD800 + (codePoint >> 10), modifiers);
            OnCharacter(0xDC00 + (codePoint & 0x3FF), modifiers);
        } else {
            OnCharacter(codePoint, modifiers);
        }
    }
}

} // namespace TS50
