#include "tests/game/driver/PlayerEye.h"

#include "core/render/TDrawScope.h"
#include "core/render/TGfxDevice.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/system/TLoadJob.h"
#include "core/system/TLoader.h"
#include "core/window/TWindow.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KEntityDisplay.h"
#include "game/framework/KGameLogic.h"
#include "tests/support/FramePng.h"
#include "tests/support/TexturePixels.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

using namespace TS50;

namespace {

// A pixel belongs to what was hidden when its colour moved by more than this (the three channels'
// differences summed): faint shadows and glows at a figure's edge do not count.
constexpr int kShownDifference = 48;
// How far inside its shape a person aims, at least where the shape allows, in pixels: well clear of
// its outline and of whatever stands in front of it, as a person keeps off the edge of what they
// click.
constexpr int kAimDepth = 16;
// After a press that missed, the aim may go this near the outline, to reach a narrow part.
constexpr int kMissedAimDepth = 5;

// A load that does nothing, queued behind what the game asked for: once it has run, every job
// queued before it has run too (the loader runs them one at a time in request order).
class Barrier : public TLoadJob {
public:
    bool DoLoad() override { return true; }
};

// Everything the game has asked to load is in before a frame is drawn for a look: a picture still
// on its way (the loader works beside the game, as fast as the machine lets it) would leave a hole
// in what is seen, and where the player aims would hang on how busy the machine was. The wait
// ends by the loader's state, never by a clock: when the queue is empty behind a barrier, or when
// the loader can no longer finish jobs (stopped, or held while the device is away), which is the
// answer (empty when every load is in).
std::string SettleLoads() {
    TLoader* loader = TLoader::PeekInstance();
    if (!loader) return {};
    if (loader->IsLoaderThread()) return "a look was asked for on the loader's thread";
    for (;;) {
        const auto barrier = std::make_shared<Barrier>();
        // Queued, it also ends a hold for a change of display mode.
        loader->Load(barrier, false);
        while (barrier->GetLoadState() == kNotLoaded) {
            if (loader->IsStopRequested()) return "the loader stopped with loads still queued";
            if (!loader->IsEnabled()) return "the loader is held while the device is away";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Jobs that the loaded ones queued came after the barrier.
        if (loader->GetQueueLength() == 0) return {};
    }
}

int Difference(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

// The pixels that differ between two frames of the same size.
PlayerEye::Pixels Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    PlayerEye::Pixels changed;
    for (size_t i = 0; i < a.size(); ++i)
        if (Difference(a[i], b[i]) > kShownDifference) changed.push_back(static_cast<int>(i));
    return changed;
}

// The visible ones of the pieces, hidden while it lives.
class HiddenPieces {
public:
    explicit HiddenPieces(const std::vector<KEntityDisplay*>& pieces) {
        for (KEntityDisplay* piece : pieces)
            if (piece && piece->IsVisible()) {
                piece->SetVisible(false);
                m_pieces.push_back(piece);
            }
    }
    ~HiddenPieces() {
        for (KEntityDisplay* piece : m_pieces)
            piece->SetVisible(true);
    }
    HiddenPieces(const HiddenPieces&) = delete;
    HiddenPieces& operator=(const HiddenPieces&) = delete;

    const std::vector<KEntityDisplay*>& Pieces() const { return m_pieces; }

private:
    std::vector<KEntityDisplay*> m_pieces;
};

// Where a person aims at the shown pixels (row order), away from the presses that `missed`, and
// their box.
PlayerEye::Sight SightOf(const PlayerEye::Pixels& pixels,
                         const std::vector<std::pair<int, int>>& missed = {}) {
    constexpr int kWidth = PlayerEye::kWidth;
    PlayerEye::Sight sight;
    if (pixels.empty()) return sight;
    sight.pixels = static_cast<int>(pixels.size());
    sight.left = kWidth, sight.top = PlayerEye::kHeight;
    long long sumX = 0, sumY = 0;
    for (const int i : pixels) {
        const int x = i % kWidth, y = i / kWidth;
        sumX += x, sumY += y;
        sight.left = std::min(sight.left, x), sight.right = std::max(sight.right, x + 1);
        sight.top = std::min(sight.top, y), sight.bottom = std::max(sight.bottom, y + 1);
    }

    // How deep inside the shape each shown pixel lies (steps to the nearest pixel not shown, by a
    // two-pass chamfer over the box), so that the aim keeps off the figure's outline.
    const int w = sight.right - sight.left, h = sight.bottom - sight.top;
    std::vector<int> depth(static_cast<size_t>(w * h), 0);
    for (const int i : pixels)
        depth[static_cast<size_t>((i / kWidth - sight.top) * w + i % kWidth - sight.left)] = INT_MAX / 2;
    auto at = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return depth[static_cast<size_t>(y * w + x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int& d = depth[static_cast<size_t>(y * w + x)];
            if (d)
                d = std::min(
                    {d, at(x - 1, y) + 1, at(x, y - 1) + 1, at(x - 1, y - 1) + 1, at(x + 1, y - 1) + 1});
        }
    int deepest = 0;
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            int& d = depth[static_cast<size_t>(y * w + x)];
            if (d)
                d = std::min(
                    {d, at(x + 1, y) + 1, at(x, y + 1) + 1, at(x + 1, y + 1) + 1, at(x - 1, y + 1) + 1});
            deepest = std::max(deepest, d);
        }
    // Deep in the largest clear part of the thing: where something stands in front of its middle,
    // the aim moves to where more of it shows.
    const int wanted = std::max(std::min(kAimDepth, deepest), deepest * 3 / 4);
    const double centreX = static_cast<double>(sumX) / sight.pixels - sight.left;
    const double centreY = static_cast<double>(sumY) / sight.pixels - sight.top;
    double best = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (at(x, y) < wanted) continue;
            const double distance = (x - centreX) * (x - centreX) + (y - centreY) * (y - centreY);
            if (best >= 0 && distance >= best) continue;
            best = distance;
            sight.x = x + sight.left;
            sight.y = y + sight.top;
        }
    if (missed.empty()) return sight;
    // Away from the presses that missed: the shown pixel, clear of the outline, farthest from the
    // nearest of them.
    const int clear = std::min(wanted, kMissedAimDepth);
    best = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (at(x, y) < clear) continue;
            double nearest = -1;
            for (const auto& [missedX, missedY] : missed) {
                const double dx = x + sight.left - missedX, dy = y + sight.top - missedY;
                if (nearest < 0 || dx * dx + dy * dy < nearest) nearest = dx * dx + dy * dy;
            }
            if (nearest <= best) continue;
            best = nearest;
            sight.x = x + sight.left;
            sight.y = y + sight.top;
        }
    return sight;
}

} // namespace

bool PlayerEye::Sight::Holds(int px, int py) const {
    return Seen() && px >= left && px < right && py >= top && py < bottom;
}

PlayerEye::~PlayerEye() = default;

std::vector<uint32_t> PlayerEye::Draw(const std::vector<KEntityDisplay*>& onTop) {
    TRenderer* renderer = TRenderer::PeekInstance();
    TWindowManager* windows = TWindowManager::PeekInstance();
    if (!renderer || !windows || !windows->GetTopModal()) return {};
    if (!m_target) m_target = TTexture::CreateEmpty(kWidth, kHeight, true, TTextureKind::kRenderTarget);
    if (!m_target || !renderer->BeginRenderTarget(m_target)) return {};
    if (TGfxDevice* device = renderer->GetDevice()) device->Clear(Gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    windows->DrawWindows();
    if (!onTop.empty()) {
        // As the game's window draws the tree, at the same point between two steps.
        TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
        const std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
        const float interpolation =
            static_cast<float>(root->GetAccumulator()) / static_cast<float>(root->GetStep());
        for (KEntityDisplay* piece : onTop) {
            piece->SetVisible(true);
            piece->Draw(interpolation);
            piece->SetVisible(false);
        }
    }
    renderer->EndRenderTarget();
    return support::ReadTexturePixels(*m_target);
}

const std::vector<uint32_t>& PlayerEye::Frame() {
    if (m_frame.empty() && m_fault.empty()) {
        const std::string unsettled = SettleLoads();
        if (unsettled.empty())
            m_frame = Draw();
        else
            m_fault = "the frame cannot be seen whole: " + unsettled;
    }
    return m_frame;
}

PlayerEye::Sight PlayerEye::Look(KEntityDisplay& thing) {
    return Look(std::vector<KEntityDisplay*>{&thing}, nullptr);
}

PlayerEye::Sight PlayerEye::Look(const std::vector<KEntityDisplay*>& pieces) {
    return Look(pieces, nullptr);
}

PlayerEye::Sight PlayerEye::Look(const std::vector<KEntityDisplay*>& pieces, Pixels* shown) {
    Pixels changed = Shown(pieces);
    const Sight sight = SightOf(changed);
    if (shown) *shown = std::move(changed);
    return sight;
}

PlayerEye::Sight PlayerEye::Look(TWindow& window, Pixels* shown) {
    const std::vector<uint32_t>& frame = Frame();
    if (frame.size() != static_cast<size_t>(kWidth * kHeight) || !window.IsShown()) return {};
    // The pictures it is made of are hidden, not the window: a button hidden would be told the
    // pointer left it, and a look changes nothing.
    std::vector<TWindow*> hidden;
    const std::function<void(TWindow&)> hide = [&](TWindow& parent) {
        const THvLinkList<TWindow*> children(parent.GetChildren());
        for (auto it = children.BeginConst(); !(it == children.EndConst()); ++it) {
            TWindow* child = it.GetConst();
            if (!child->IsShown()) continue;
            hide(*child);
            child->SetShown(false);
            hidden.push_back(child);
        }
    };
    hide(window);
    const std::vector<uint32_t> without = Draw();
    for (TWindow* child : hidden)
        child->SetShown(true);
    if (without.size() != frame.size()) return {};
    Pixels changed = Changed(frame, without);
    const Sight sight = SightOf(changed);
    if (shown) *shown = std::move(changed);
    return sight;
}

PlayerEye::Sight PlayerEye::LookAvoiding(const std::vector<KEntityDisplay*>& pieces,
                                         const std::vector<std::pair<int, int>>& missed) {
    return SightOf(Shown(pieces), missed);
}

PlayerEye::Pixels PlayerEye::Shown(const std::vector<KEntityDisplay*>& pieces) {
    const std::vector<uint32_t>& frame = Frame();
    if (frame.size() != static_cast<size_t>(kWidth * kHeight)) return {};
    std::vector<uint32_t> without;
    {
        const HiddenPieces hidden(pieces);
        if (hidden.Pieces().empty()) return {};
        without = Draw();
    }
    if (without.size() != frame.size()) return {};
    return Changed(frame, without);
}

PlayerEye::Cover PlayerEye::LookWhole(const std::vector<KEntityDisplay*>& pieces) {
    Cover cover;
    const std::vector<uint32_t>& frame = Frame();
    if (frame.size() != static_cast<size_t>(kWidth * kHeight)) return cover;
    const HiddenPieces hidden(pieces);
    if (hidden.Pieces().empty()) return cover;
    const std::vector<uint32_t> without = Draw();
    const std::vector<uint32_t> over = Draw(hidden.Pieces());
    if (without.size() != frame.size() || over.size() != frame.size()) return cover;
    cover.shown = Changed(frame, without);
    cover.drawn = Changed(over, without);
    return cover;
}

bool PlayerEye::WriteMarked(const std::string& path, const std::vector<Sight>& sights) {
    support::FramePng png;
    png.pixels = Frame();
    if (png.pixels.empty()) return false;
    png.width = kWidth, png.height = kHeight;
    auto put = [&](int x, int y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            png.pixels[static_cast<size_t>(y * kWidth + x)] = colour;
    };
    for (const Sight& sight : sights) {
        if (!sight.Seen()) continue;
        for (int x = sight.left; x < sight.right; ++x)
            put(x, sight.top, 0xFF00FF00u), put(x, sight.bottom - 1, 0xFF00FF00u);
        for (int y = sight.top; y < sight.bottom; ++y)
            put(sight.left, y, 0xFF00FF00u), put(sight.right - 1, y, 0xFF00FF00u);
        for (int d = -6; d <= 6; ++d)
            put(sight.x + d, sight.y, 0xFFFFFF00u), put(sight.x, sight.y + d, 0xFFFFFF00u);
    }
    return png.Write(path);
}
