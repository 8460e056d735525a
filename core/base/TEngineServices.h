#pragma once

#include "core/base/TSlot.h"

#include <vector>

namespace TS50 {

// The interfaces behind the slots, each declared by the module that calls it.
class TAssetSubsystem;       // core/system: the asset manager as the platform drives it
class TAtlasAnimationSource; // core/render: animations an atlas packs (sprites)
class TFileSystem;           // core/files: the operating system's file services
class TFrameTextureSource;   // core/render: the current frame behind an animated texture (sprites)
class TGameStateBinder;      // core/system: binds the game-state table into the window script
class THostSubsystem;        // core/system: the hosting modes and the host's paused time
class TLoaderHost;           // core/system: what the loader needs of the renderer
class TModelSubsystem;       // core/system: the 3D container format's message library
class TMovieSubsystem;       // core/system: a movie playing over the game
class TOnlineSubsystem;      // core/system: computer id, usage metrics, plug-ins
class TOverlayTextSource;    // core/render: the debug overlay's text (rich text)
class TRenderSubsystem;      // core/system: the renderer as the platform drives it
class TSoundSubsystem;       // core/system: the sound manager as the platform drives it
class TSystemReport;         // core/system: the system facts report
class TTextureHost;          // core/render: what textures need of the renderer
class TTextureResolver;      // core/render: what the back end binds for a texture
class TWindowSubsystem;      // core/system: the window manager as the platform drives it

// The composition root: one slot per late-bound interface the engine calls, in layer order.
// platform/sdl/EngineWiring binds them for the program; tests bind what they drive (the fixture
// in tests/support binds all of them). Objects that exist only with their subsystem bind
// themselves when made: the renderer (textureHost, textureResolver, loaderHost) and the window
// script (gameStateBinder).
class TEngineServices {
public:
    TSlot<TFileSystem> fileSystem{"fileSystem"};
    TSlot<TSystemReport> systemReport{"systemReport"};
    TSlot<TGameStateBinder> gameStateBinder{"gameStateBinder"};
    TSlot<TLoaderHost> loaderHost{"loaderHost"};
    TSlot<TTextureHost> textureHost{"textureHost"};
    TSlot<TTextureResolver> textureResolver{"textureResolver"};
    TSlot<TOverlayTextSource> overlayText{"overlayText"};
    TSlot<TAtlasAnimationSource> atlasAnimations{"atlasAnimations"};
    TSlot<TFrameTextureSource> frameTextures{"frameTextures"};

    // The subsystems the platform drives through start-up, the main loop, device events and
    // shutdown.
    TSlot<TWindowSubsystem> windows{"windows"};
    TSlot<TAssetSubsystem> assets{"assets"};
    TSlot<TRenderSubsystem> renderer{"renderer"};
    TSlot<TSoundSubsystem> sound{"sound"};
    TSlot<TOnlineSubsystem> online{"online"};
    TSlot<THostSubsystem> host{"host"};
    TSlot<TMovieSubsystem> movie{"movie"};
    TSlot<TModelSubsystem> model{"model"};

    // Every slot above, by name and whether it is bound.
    struct TSlotState {
        const char* name;
        bool bound;
    };
    std::vector<TSlotState> Slots() const;
    // Empties every slot.
    void UnbindAll();

    // The process's root; it exists from the first call on and is never destroyed.
    static TEngineServices& Get();

private:
    // Every slot, once: a new slot is added here as well as above.
    template <class Self, class F> static void Visit(Self& self, F&& visit) {
        visit(self.fileSystem), visit(self.systemReport), visit(self.gameStateBinder);
        visit(self.loaderHost), visit(self.textureHost), visit(self.textureResolver), visit(self.overlayText);
        visit(self.atlasAnimations), visit(self.frameTextures), visit(self.windows), visit(self.assets);
        visit(self.renderer), visit(self.sound), visit(self.online), visit(self.host), visit(self.movie);
        visit(self.model);
    }
};

} // namespace TS50
