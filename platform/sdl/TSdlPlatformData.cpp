#include "platform/sdl/TSdlPlatformData.h"

#include "core/base/TTraceLog.h"
#include "core/system/TEngineServices.h"
#include "platform/posix/TProcessLauncher.h"
#include "platform/sdl/TSdlKeyMap.h"

#include <SDL_opengl.h>
#include <vector>

namespace TS50 {

namespace {
// How long the mouse must rest before a hover event (the Windows default).
constexpr Uint32 kHoverTimeMs = 400;
constexpr Uint32 kFrameTimerMs = 250;

// Decoration sizes to assume where the window system cannot tell (Windows' usual metrics).
constexpr TWindowFrame kDefaultFrame{2, 2, 4, 4, 23};

Uint32 PushTimerEvent(Uint32 interval, void* param) {
    SDL_Event event{};
    event.type = static_cast<Uint32>(reinterpret_cast<uintptr_t>(param));
    SDL_PushEvent(&event);
    return interval;
}
} // namespace

TSdlPlatformData::TSdlPlatformData(const str& commandLine, bool allowMultiple)
    : TPlatformData(commandLine, allowMultiple) {
    const Uint32 first = SDL_RegisterEvents(2);
    mTimerEvent = first;
    mQuitEvent = first + 1;
}

TSdlPlatformData::~TSdlPlatformData() {
    if (mTimer) SDL_RemoveTimer(mTimer);
    mTimer = 0;
    if (mContext) OnDeviceDestroyed();
    DestroyWindow();
    if (mCursor) SDL_FreeCursor(mCursor);
    mCursor = nullptr;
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
    const int display = mWindow ? SDL_GetWindowDisplayIndex(mWindow) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) {
        GetPrimaryDisplaySize(width, height);
        return;
    }
    width = mode.w;
    height = mode.h;
}

TWindowFrame TSdlPlatformData::GetWindowFrame() {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (mWindow && SDL_GetWindowBordersSize(mWindow, &top, &left, &bottom, &right) == 0 && top > 0) {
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
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample > 0 ? multisample : 0);
    mWindow = SDL_CreateWindow(mTitle.CStr(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    mWindowMultisample = multisample;
    if (!mWindow) {
        TraceLog(str::Printf("Cannot create the window: %s", SDL_GetError()));
        return false;
    }
    return true;
}

void TSdlPlatformData::DestroyWindow() {
    if (mContext) SDL_GL_DeleteContext(mContext);
    mContext = nullptr;
    mContextMultisample = 0;
    if (mWindow) SDL_DestroyWindow(mWindow);
    mWindow = nullptr;
}

bool TSdlPlatformData::CreateGameWindow(const str& title, int width, int height) {
    mTitle = title;
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    return MakeWindow(width, height, 0);
}

bool TSdlPlatformData::ApplyDeviceSettings(const TDeviceSettings& settings, int& multisample) {
    if (!mWindow) return false;
    // Multisampling is fixed when a window is made: another level needs a new window and context,
    // which the renderer sees as the device destroyed and created again.
    if (mWindowMultisample != settings.multisample) {
        if (mContext) OnDeviceDestroyed();
        int width = 0, height = 0;
        SDL_GetWindowSize(mWindow, &width, &height);
        DestroyWindow();
        if (!MakeWindow(width, height, settings.multisample)) {
            MakeWindow(width, height, 0);
            return false;
        }
    }
    if (!mContext) {
        mContext = SDL_GL_CreateContext(mWindow);
        if (!mContext) {
            TraceLog(str::Printf("Cannot create the OpenGL context: %s", SDL_GetError()));
            return false;
        }
        int samples = 0;
        if (settings.multisample > 0) SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
        mContextMultisample = samples;
        ++mDeviceGeneration;
    }
    SDL_GL_MakeCurrent(mWindow, mContext);

    if (settings.windowed) {
        SDL_SetWindowFullscreen(mWindow, 0);
        SDL_SetWindowSize(mWindow, settings.backBufferWidth, settings.backBufferHeight);
        SDL_SetWindowPosition(mWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_ShowWindow(mWindow);
    SDL_StartTextInput();
    if (SDL_GL_SetSwapInterval(settings.waitForRetrace ? 1 : 0) != 0 && settings.waitForRetrace)
        SDL_GL_SetSwapInterval(0);
    mBackBufferWidth = settings.backBufferWidth;
    mBackBufferHeight = settings.backBufferHeight;
    multisample = mContextMultisample;
    return true;
}

bool TSdlPlatformData::IsWindowedDisplay() const {
    return !mWindow || !(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN);
}

bool TSdlPlatformData::IsWindowForeground() const {
    return mWindow && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_INPUT_FOCUS);
}

void TSdlPlatformData::PostQuit(int exitCode) {
    SDL_Event event{};
    event.type = mQuitEvent;
    event.user.code = exitCode;
    SDL_PushEvent(&event);
}

void TSdlPlatformData::StartFrameTimer() {
    if (mTimer) SDL_RemoveTimer(mTimer);
    mTimer = SDL_AddTimer(kFrameTimerMs, &PushTimerEvent,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(mTimerEvent)));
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
    auto& services = TEngineServices::Get();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (GetCursorImage() && services.readCursorPixels &&
        services.readCursorPixels(GetCursorImage(), pixels, width, height) && width > 0 && height > 0) {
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
    if (mCursor) SDL_FreeCursor(mCursor);
    mCursor = cursor;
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
    if (mWindow) SDL_MinimizeWindow(mWindow);
}

void TSdlPlatformData::ShowWindowNormal() {
    if (mWindow) SDL_RestoreWindow(mWindow);
}

void TSdlPlatformData::RaiseWindow() {
    if (!mWindow) return;
    SDL_RestoreWindow(mWindow);
    SDL_RaiseWindow(mWindow);
}

bool TSdlPlatformData::StartProgram(const str& program, const str& argument) {
    return TProcessLauncher::Start(program.CStr(), {argument.CStr()});
}

void TSdlPlatformData::GetWindowToBufferScale(float& scaleX, float& scaleY) const {
    scaleX = scaleY = 1.0f;
    if (!mWindow || mBackBufferWidth <= 0 || mBackBufferHeight <= 0) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(mWindow, &width, &height);
    if (width > 0 && height > 0) {
        scaleX = float(width) / mBackBufferWidth;
        scaleY = float(height) / mBackBufferHeight;
    }
}

void TSdlPlatformData::ClearFrame() {
    if (!mContext) return;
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
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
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
    if (mContext) SDL_GL_SwapWindow(mWindow);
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
        mMouseInside = true;
        mHoverArmed = true;
        mLastMoveTime = SDL_GetTicks();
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
        mMouseInside = true;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (mMouseInside) OnMouseLeave();
        mMouseInside = false;
        mHoverArmed = false;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        mMinimised = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        mMinimised = false;
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        OnDisplayChange();
        break;
    default:
        break;
    }
}

void TSdlPlatformData::CheckHover() {
    if (!mHoverArmed || !mMouseInside) return;
    const Uint32 now = SDL_GetTicks();
    if (now - mLastMoveTime < kHoverTimeMs) return;
    // Hovering is asked for again after each hover, so a resting mouse hovers again later.
    mLastMoveTime = now;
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
