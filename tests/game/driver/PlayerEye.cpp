#include "tests/game/driver/PlayerEye.h"

#include "core/render/TGfxDevice.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/system/TLoadJob.h"
#include "core/system/TLoader.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KEntityDisplay.h"
#include "tests/support/FramePng.h"
#include "tests/support/TexturePixels.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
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

// The longest a look waits for the pictures the game asked for.
constexpr std::chrono::seconds kSettleLimit(30);

// A load that does nothing: waited for, it runs once the job the loader is on has ended.
class NoLoad : public TLoadJob {
public:
    bool DoLoad() override { return true; }
};

// Everything the game has asked to load is in before a frame is drawn for a look: a picture still
// on its way (the loader works beside the game, as fast as the machine lets it) would leave a hole
// in what is seen, and where the player aims would hang on how busy the machine was.
void SettleLoads() {
    TLoader* loader = TLoader::PeekInstance();
    if (!loader || loader->IsLoaderThread()) return;
    // A request also sets a loader that was held back going again.
    loader->Load(std::make_shared<NoLoad>(), true);
    const auto until = std::chrono::steady_clock::now() + kSettleLimit;
    while (loader->GetQueueLength() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The last job taken from the queue may still run.
    loader->Load(std::make_shared<NoLoad>(), true);
}

int Difference(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

} // namespace

bool PlayerEye::Sight::Holds(int px, int py) const {
    return Seen() && px >= left && px < right && py >= top && py < bottom;
}

PlayerEye::~PlayerEye() = default;

std::vector<uint32_t> PlayerEye::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    TWindowManager* windows = TWindowManager::PeekInstance();
    if (!renderer || !windows || !windows->GetTopModal()) return {};
    if (!m_target) m_target = TTexture::CreateEmpty(kWidth, kHeight, true, TTextureKind::kRenderTarget);
    if (!m_target || !renderer->BeginRenderTarget(m_target)) return {};
    if (TGfxDevice* device = renderer->GetDevice()) device->Clear(Gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    windows->DrawWindows();
    renderer->EndRenderTarget();
    return support::ReadTexturePixels(*m_target);
}

const std::vector<uint32_t>& PlayerEye::Frame() {
    if (m_frame.empty()) {
        SettleLoads();
        m_frame = Draw();
    }
    return m_frame;
}

PlayerEye::Sight PlayerEye::Look(KEntityDisplay& thing) {
    return Look(std::vector<KEntityDisplay*>{&thing});
}

PlayerEye::Sight PlayerEye::Look(const std::vector<KEntityDisplay*>& pieces) {
    return Look(pieces, {});
}

PlayerEye::Sight PlayerEye::Look(const std::vector<KEntityDisplay*>& pieces,
                                 const std::vector<std::pair<int, int>>& missed) {
    Sight sight;
    const std::vector<uint32_t>& frame = Frame();
    if (frame.size() != static_cast<size_t>(kWidth * kHeight)) return sight;
    std::vector<KEntityDisplay*> hidden;
    for (KEntityDisplay* piece : pieces)
        if (piece && piece->IsVisible()) {
            piece->SetVisible(false);
            hidden.push_back(piece);
        }
    if (hidden.empty()) return sight;
    const std::vector<uint32_t> without = Draw();
    for (KEntityDisplay* piece : hidden)
        piece->SetVisible(true);
    if (without.size() != frame.size()) return sight;

    std::vector<uint8_t> shown(frame.size(), 0);
    sight.left = kWidth, sight.top = kHeight;
    long long sumX = 0, sumY = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y * kWidth + x);
            if (Difference(frame[i], without[i]) <= kShownDifference) continue;
            shown[i] = 1;
            ++sight.pixels;
            sumX += x, sumY += y;
            sight.left = std::min(sight.left, x), sight.right = std::max(sight.right, x + 1);
            sight.top = std::min(sight.top, y), sight.bottom = std::max(sight.bottom, y + 1);
        }
    if (!sight.Seen()) return Sight();

    // How deep inside the shape each shown pixel lies (steps to the nearest pixel not shown, by a
    // two-pass chamfer over the box), so that the aim keeps off the figure's outline.
    const int w = sight.right - sight.left, h = sight.bottom - sight.top;
    std::vector<int> depth(static_cast<size_t>(w * h));
    auto at = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return depth[static_cast<size_t>(y * w + x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int& d = depth[static_cast<size_t>(y * w + x)];
            d = shown[static_cast<size_t>((y + sight.top) * kWidth + x + sight.left)] ? INT_MAX / 2 : 0;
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
