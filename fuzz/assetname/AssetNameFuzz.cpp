// Asset names from data files and scripts: their options parsed, merged and removed, the name
// registered with its short names and loaded through the asset manager. The input is a name and,
// after a zero byte, a list of options.
#include "core/asset/TAsset.h"
#include "core/asset/TAssetManager.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace TS50;

namespace {

TAssetOptionSet OptionsOf(const str& name) {
    TAssetOptionSet set;
    ParseAssetOptions(name, set);
    return set;
}

// Searches end at a character that decodes to 0 (malformed UTF-8): past one, a "?" is text.
bool DecodesThroughout(const str& text) {
    for (int i = 0; i < text.Length(); ++i)
        if (text.CharAt(i) == 0) return false;
    return true;
}

// Merged and stripped names keep the rules callers rely on.
void CheckOptions(const str& name, const str& options) {
    const TAssetOptionSet own = OptionsOf(name);
    // Joined options read back as the same set (a set of only the empty option joins to a bare "?").
    if (!(own.size() == 1 && own.begin()->IsEmpty()) && OptionsOf(JoinAssetOptions(own)) != own) std::abort();
    const str base = StripAssetOptions(name);
    if (base.FindChar('?') >= 0 || !(StripAssetOptions(base) == base)) std::abort();

    const str added = AddAssetOptions(name, options);
    const str removed = RemoveAssetOptions(added, options);
    if (!(StripAssetOptions(added) == base) || !(StripAssetOptions(removed) == base)) std::abort();
    // (An empty option alone is written as a bare "?", which holds no option.)
    for (const str& option : OptionsOf(str("?") + options))
        if ((!option.IsEmpty() && OptionsOf(added).count(option) == 0) ||
            OptionsOf(removed).count(option) != 0)
            std::abort();
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string first = input.substr(0, zero);
    const std::string second = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    const str name(first.c_str(), int(first.size()));
    const str options(second.c_str(), int(second.size()));
    if (DecodesThroughout(name) && DecodesThroughout(options))
        CheckOptions(name, options);
    else
        (void)RemoveAssetOptions(AddAssetOptions(name, options), options);

    TAssetManager manager;
    auto asset = std::make_shared<TAsset>();
    manager.RegisterAsset(name, asset, true);
    if (manager.FindAsset(name) != asset || manager.FindAsset(StripAssetOptions(name)) != asset) std::abort();
    for (const char* extension : {"png", "xml", "ogg", "lua", "z3d"})
        manager.SetAssetCreator(extension, [](const str&) { return std::make_shared<TAsset>(); });
    manager.SetSubAssetFinder([](const std::shared_ptr<TAsset>&, const str&) { return nullptr; });
    (void)manager.LoadAsset(name + options, false, true);
    (void)FindAssetFile(name);
    return 0;
}
