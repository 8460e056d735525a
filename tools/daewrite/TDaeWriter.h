#pragma once

#include "core/base/TMat4.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace TS50 {

class T3dEffect;
class TEffect;
class TMeshImpl;
class TSkeletalAnimation;
class TSkeleton;
class TSkinMesh;
class TSkinnedModel;
struct TZ3dScene;

// Writes a COLLADA 1.4 document of runtime objects, as an exporter would: each mesh a geometry of
// one primitive element whose inputs index per-vertex sources (so that its vertices keep their
// values), each skin a controller over its mesh's geometry, each skinned model a visual scene (its
// skeleton as a node tree, rigid meshes instanced in their bones' nodes, skins in a node of their
// own) instanced by a scene, its 3D effects as common-profile materials, and each skeletal
// animation a library of one matrix animation per channel, its keys spread evenly over its
// duration. Lengths are written in the document's unit (meters per unit), so that an import scales
// them back.
class TDaeWriter {
public:
    explicit TDaeWriter(float meter = 1.0f);

    // A geometry named after the mesh; point lists are left out.
    void AddMesh(const TMeshImpl& mesh);
    // A controller named after the skin; its mesh's geometry must be added too.
    void AddSkin(const TSkinMesh& skin);
    void AddModel(const TSkinnedModel& model);
    void AddAnimation(const TSkeletalAnimation& animation);
    // The scene's meshes, skins' meshes and skins, skinned models and animations.
    void AddScene(const TZ3dScene& scene);

    std::string GetText() const;
    bool Save(const std::string& path) const;

private:
    // The material id of an effect (a 3D effect's first pass; none for other effects: empty).
    std::string MaterialFor(const std::shared_ptr<TEffect>& effect);
    void WriteNodes(std::ostringstream& out, const TSkinnedModel& model, const TSkeleton& skeleton,
                    int parent, int depth);
    std::string Instance(const char* kind, const std::string& url, const std::string& material,
                         const std::string& skeleton) const;
    std::string Matrix(const TMat4& matrix) const;

    float m_meter;
    std::ostringstream m_geometries;
    std::ostringstream m_controllers;
    std::ostringstream m_effects;
    std::ostringstream m_materials;
    std::ostringstream m_scenes;
    std::ostringstream m_sceneInstances;
    std::ostringstream m_animations;
    std::map<const T3dEffect*, std::string> m_materialIds;
};

} // namespace TS50
