#pragma once

#include "core/base/TMat4.h"

#include <memory>
#include <string>
#include <vector>

namespace TS50 {

class TCameraImpl;
class TEffect;
class TMeshImpl;
class TModel;
class TSkeletalAnimation;
class TSkinMesh;
class TZ3dWriter;

// The objects of one .z3d file, built in code.
struct TZ3dScene {
    // One mesh entry of a model without a skeleton. Such models are written for what they carry
    // (their effects); reading a file makes no model of them.
    struct TModelEntry {
        std::string model;
        std::string mesh;
        std::shared_ptr<TEffect> effect;
    };

    std::vector<std::shared_ptr<TCameraImpl>> cameras;
    std::vector<std::shared_ptr<TMeshImpl>> meshes;
    std::vector<std::shared_ptr<TSkinMesh>> skins;
    std::vector<std::shared_ptr<TSkeletalAnimation>> animations;
    std::vector<TModelEntry> modelEntries;
    // Models with a skeleton, which write themselves.
    std::vector<std::shared_ptr<TModel>> models;

    // Every object, in this order: cameras, meshes, skins, animations, then one model per name of
    // the entries, its entries in order, then the models.
    void WriteTo(TZ3dWriter& writer) const;
};

// The scenes by name:
// - "gem": a faceted ruby ("gem", lit, its normals generated) on a velvet backdrop ("velvet",
//   coloured vertices), seen by the camera "front", whose matrix is a view matrix;
// - "sampler": the gem scene, a lit line list ("sparkle") and a camera "origin" left at the
//   identity, and the model "display" whose two entries carry a two-pass and a plain effect;
// - "bend": a limb of two bones ("hip", node "thigh", at the origin; "knee", node "shin", one unit
//   up), a tube from y = 0 to 2 ("tube", skinned as "limbSkin": the lower half by the hip, the
//   upper by the knee, the ring between by both at half weight), a stud ("stud") hung from the shin,
//   the animation "bend" (one second; the shin turns by 0, 45 and 90 degrees about z), the camera
//   "side", and two models of the same skeleton and meshes: "inked" (a lit pass, then an inking pass)
//   and "toon" (toon shading, its shading texture left for the caller).
std::vector<std::string> Z3dSceneNames();
// Empty for an unknown name.
TZ3dScene MakeZ3dScene(const std::string& name);

// A left-handed view matrix (row vectors) from an eye towards a point, y up.
TMat4 LookAt(const TVec3& eye, const TVec3& at);

} // namespace TS50
