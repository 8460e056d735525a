#pragma once

#include <cstddef>
#include <string>

namespace TS50 {

// .z3d files shaped as real content is, in the counts asked for: one skinned model on a chain of
// bones ("rig", its bones "bone<i>" on the nodes "node<i>", each one unit above the last), its parts
// flat textured quads, each its own mesh drawn through a lit effect naming a picture, beside skins
// and animations of the same bones. The .z3d reader must load every such file of a few MB.
struct TZ3dModelShape {
    int parts = 0;       // quads "part<i>", each hung from bone i modulo the bones
    int textures = 0;    // the pictures the parts name in turn, "part<i modulo textures>.png"; 0: none
    bool copies = false; // each part names its picture under an option of its own ("?copy<i>")
    int skins = 0;       // tubes "skin<i>" of 12 rings of 8 vertices, each ring moved by one bone
    int animations = 0;  // "anim<i>": 30 keys of every bone over one second
    int bones = 4;
};
std::string MakeZ3dModelFile(const TZ3dModelShape& shape);

// About `bytes` (at least one record) of animations, each of which the reader refuses as it builds
// it: its one channel has two rotations but one translation and one scale.
std::string MakeRefusedAnimationsZ3dFile(size_t bytes);

} // namespace TS50
