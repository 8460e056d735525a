#pragma once

#include "core/base/TColor.h"
#include "core/base/TMat4.h"
#include "core/base/TQuat.h"
#include "core/base/TVec2.h"
#include "core/base/TVec3.h"
#include "core/base/TVec4.h"
#include "core/render/TGfxTypes.h"

#include <cstdint>

namespace TsProtoBuf {
class Color;
class Mat4;
class Material;
class Quat;
class Vec2;
class Vec3;
class Vec4;
} // namespace TsProtoBuf

namespace TS50 {

// The engine's values and the container format's value messages. Reading a message takes its
// fields as they are (an absent sub-message reads as its default, all zeros: an absent matrix is
// the zero matrix, not the identity); writing one sets every field of it.

TVec2 FromMessage(const TsProtoBuf::Vec2& message);
TVec3 FromMessage(const TsProtoBuf::Vec3& message);
TVec4 FromMessage(const TsProtoBuf::Vec4& message);
TQuat FromMessage(const TsProtoBuf::Quat& message);
TMat4 FromMessage(const TsProtoBuf::Mat4& message);

void ToMessage(const TVec2& value, TsProtoBuf::Vec2& message);
void ToMessage(const TVec3& value, TsProtoBuf::Vec3& message);
void ToMessage(const TVec4& value, TsProtoBuf::Vec4& message);
void ToMessage(const TQuat& value, TsProtoBuf::Quat& message);
void ToMessage(const TMat4& value, TsProtoBuf::Mat4& message);

// Colours: the packed value travels unchanged; a float colour is packed on the way out (each
// component times 255, truncated) and unpacked (each byte / 255) on the way in.
TColor ColorToPacked(const TsProtoBuf::Color& message);
void PackedToColor(TColor color, TsProtoBuf::Color& message);
TVec4 ColorToFloat(const TsProtoBuf::Color& message);
void FloatToColor(const TVec4& color, TsProtoBuf::Color& message);

// Each colour keeps its own slot, although the message orders them differently.
void MaterialToMessage(const TGfxMaterial& material, TsProtoBuf::Material& message);
TGfxMaterial MaterialFromMessage(const TsProtoBuf::Material& message);

// The renderer's primitive types (1 point list ... 6 triangle fan) and the mesh message's own
// numbering. A type without a value of its own is written as a triangle fan, and a stored value
// without a type reads as one.
int PrimitiveToMessage(int primitiveType);
int PrimitiveFromMessage(int value);

} // namespace TS50
