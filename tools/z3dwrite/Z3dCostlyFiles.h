#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace TS50 {

// .z3d files of a chosen size made of one small record repeated, in the shapes that cost a reader
// the most per byte: the objects each record makes outweigh its bytes many times. The fuzz seeds,
// the load benchmark and the reader's tests use them.
//
// The shapes by name, each record padded by that many more bytes of a name it carries:
// - "channels": one animation of channels, each naming its bone and holding no keys (the padding
//   lengthens the bone's name);
// - "passes": a mesh, and a skinned model of entries that each draw it through a 3D effect of
//   eight passes (the padding: the entry's bone name);
// - "textures": the same model, each entry's one 3D effect naming a texture no folder has (the
//   padding: the texture's name);
// - "texturenames": the same, each entry's texture a name of its own (its number; the padding
//   lengthens it), so that each is looked for;
// - "unsubclassed": the same model, each entry's effect a basic level alone, which builds nothing
//   and is logged (the padding: its texture's name).
std::vector<std::string> CostlyZ3dShapeNames();

// A file of the shape of at least one record and, past that, at most about bytes; empty for an
// unknown shape.
std::string MakeCostlyZ3dFile(const std::string& shape, size_t bytes, size_t padding = 0);

// The least padding (up to 64 kB) with which the file of the shape and size lies within a bound of
// the .z3d reader, read under a name whose base name has that many bytes: the parser's bound of the
// memory of its messages alone (all an older reader bounded), or the bound of a whole load.
enum class TZ3dBound { kParse, kLoad };
size_t PaddingWithinZ3dBound(TZ3dBound bound, const std::string& shape, size_t bytes, size_t baseNameBytes);

} // namespace TS50
