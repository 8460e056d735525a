#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TS50 {
class KEntityDisplay;
class TTexture;
class TWindow;
} // namespace TS50

// What a player sees of the game's screen: where a thing is drawn, read off the frame itself. The
// game's windows are drawn as they stand into a picture of the screen, then again with the thing
// hidden; the pixels that differ are the thing's drawn pixels that nothing in front of it covers,
// whatever the thing's hit area or place says. A scripted player aims at the middle of those
// pixels, as a person clicks the middle of the figure they see. A frame is drawn for a look once
// everything the game has asked to load is in, however long the loader takes, so that what is seen
// does not hang on how fast the machine loads it; a frame that cannot be completed (the loader can
// no longer finish its jobs) is never looked at: the eye sees nothing from then on and says why
// (Fault). Drawing changes nothing the game plays by, so records made while looking play back alike
// without it. Main thread only.
class PlayerEye {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // What is seen of one thing.
    struct Sight {
        // Pixels of the thing that show.
        int pixels = 0;
        // Their bounding box, right and bottom outside.
        int left = 0, top = 0, right = 0, bottom = 0;
        // Where a person aims: a shown pixel deep inside the shape (in its largest clear part when
        // something covers its middle), nearest its centre of mass.
        int x = -1, y = -1;

        bool Seen() const { return pixels > 0; }
        bool Holds(int px, int py) const;
    };

    PlayerEye() = default;
    ~PlayerEye();
    PlayerEye(const PlayerEye&) = delete;
    PlayerEye& operator=(const PlayerEye&) = delete;

    // The frame changed (a step was played): the next look draws it again.
    void NewFrame() { m_frame.clear(); }
    // Where the thing shows in the current frame; nothing seen when it is hidden, covered or off
    // the screen, or when no frame can be drawn (no window, no renderer).
    Sight Look(TS50::KEntityDisplay& thing);
    // Where a thing drawn in pieces shows: all of them hidden at once, the pixels they change
    // together.
    Sight Look(const std::vector<TS50::KEntityDisplay*>& pieces);

    // Pixels of the screen, each as y * kWidth + x, in row order.
    using Pixels = std::vector<int>;
    // What shows of a thing and what of it is drawn at all: `shown` as Look finds them, `drawn` the
    // pixels it changes when it is drawn once more over the whole frame, last, so that nothing
    // stands in front of it. What is drawn but not shown is covered.
    struct Cover {
        Pixels shown, drawn;
    };
    Cover LookWhole(const std::vector<TS50::KEntityDisplay*>& pieces);
    // As Look, with the pixels that show.
    Sight Look(const std::vector<TS50::KEntityDisplay*>& pieces, Pixels* shown);
    // Where a window of the menus (a button, say) shows, with the pixels that show when asked: the
    // frame drawn again with the window hidden.
    Sight Look(TS50::TWindow& window, Pixels* shown = nullptr);
    // As Look, aiming as far from the `missed` points as the shown shape allows: a press there did
    // nothing (something in front takes presses beyond what it draws), so a person tries another
    // part of the thing.
    Sight LookAvoiding(const std::vector<TS50::KEntityDisplay*>& pieces,
                       const std::vector<std::pair<int, int>>& missed);
    // The current frame's pixels (0xAARRGGBB, row by row), drawn if need be; empty when it cannot be.
    const std::vector<uint32_t>& Frame();
    // Why a frame could not be seen whole, once that happened; empty before.
    const std::string& Fault() const { return m_fault; }
    // Writes the current frame with the sights marked (a box and a cross each) to a PNG file.
    bool WriteMarked(const std::string& path, const std::vector<Sight>& sights);

private:
    // The pixels of the frame that change when the pieces are hidden: none when nothing of them shows.
    Pixels Shown(const std::vector<TS50::KEntityDisplay*>& pieces);
    // The game's windows, then the pieces (hidden in the tree) over them.
    std::vector<uint32_t> Draw(const std::vector<TS50::KEntityDisplay*>& onTop = {});

    std::shared_ptr<TS50::TTexture> m_target;
    std::vector<uint32_t> m_frame;
    std::string m_fault;
};
