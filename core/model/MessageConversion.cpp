/*
 * Converts between the engine's math, colour, material and primitive types and their protobuf
 * messages. The larger conversions are built from the smaller ones: quaternions and matrices go
 * through the Vec4 pair, and materials go through the float colour pair, which in turn uses the
 * packed one. Vectors and matrices keep their float values, while colours are narrowed to one byte
 * per component. The code keeps no state, so the calls need no particular order.
 */
#include "core/model/MessageConversion.h"

#include "core/model/proto/color.pb.h"
#include "core/model/proto/mat.pb.h"
#include "core/model/proto/material.pb.h"
#include "core/model/proto/mesh.pb.h"
#include "core/model/proto/quat.pb.h"
#include "core/model/proto/vec.pb.h"

namespace TS50 {

namespace {

// The renderer's r, g, b, a correspond to x, y, z, w of a TVec4; FromColorValue must keep the same
// order or materials come back with swapped channels.
TGfxColorValue ToColorValue(const TVec4& c) {
    return TGfxColorValue{c.x, c.y, c.z, c.w};
}

TVec4 FromColorValue(const TGfxColorValue& c) {
    return TVec4(c.r, c.g, c.b, c.a);
}

} // namespace

TVec2 FromMessage(const TsProtoBuf::Vec2& message) {
    return TVec2(message.x(), message.y());
}

TVec3 FromMessage(const TsProtoBuf::Vec3& message) {
    return TVec3(message.x(), message.y(), message.z());
}

TVec4 FromMessage(const TsProtoBuf::Vec4& message) {
    return TVec4(message.x(), message.y(), message.z(), message.w());
}

// A quaternion is stored as one nested Vec4 in x, y, z, w order, with the scalar part last.
TQuat FromMessage(const TsProtoBuf::Quat& message) {
    const TVec4 v = FromMessage(message.xyzw());
    return TQuat(v.x, v.y, v.z, v.w);
}

// Row by row, matching the value[0] to value[3] order in which ToMessage writes; changing one side
// alone would transpose or shuffle stored matrices.
TMat4 FromMessage(const TsProtoBuf::Mat4& message) {
    return TMat4(FromMessage(message.row1()), FromMessage(message.row2()), FromMessage(message.row3()),
                 FromMessage(message.row4()));
}

void ToMessage(const TVec2& value, TsProtoBuf::Vec2& message) {
    message.set_x(value.x);
    message.set_y(value.y);
}

void ToMessage(const TVec3& value, TsProtoBuf::Vec3& message) {
    message.set_x(value.x);
    message.set_y(value.y);
    message.set_z(value.z);
}

void ToMessage(const TVec4& value, TsProtoBuf::Vec4& message) {
    message.set_x(value.x);
    message.set_y(value.y);
    message.set_z(value.z);
    message.set_w(value.w);
}

void ToMessage(const TQuat& value, TsProtoBuf::Quat& message) {
    // mutable_xyzw() creates the nested message when it is not there yet, so even an all-zero
    // quaternion is written as present.
    ToMessage(TVec4(value.x, value.y, value.z, value.w), *message.mutable_xyzw());
}

void ToMessage(const TMat4& value, TsProtoBuf::Mat4& message) {
    ToMessage(value[0], *message.mutable_row1());
    ToMessage(value[1], *message.mutable_row2());
    ToMessage(value[2], *message.mutable_row3());
    ToMessage(value[3], *message.mutable_row4());
}

TColor ColorToPacked(const TsProtoBuf::Color& message) {
    return TColor(message.argb());
}

void PackedToColor(TColor color, TsProtoBuf::Color& message) {
    message.set_argb(color.argb);
}

// A red byte of 128 becomes 128 / 255, about 0.502, and 255 becomes exactly 1. A colour that was
// never written has alpha 0 as well as black.
TVec4 ColorToFloat(const TsProtoBuf::Color& message) {
    const TColor c = ColorToPacked(message);
    return TVec4(c.GetRed() / 255.0f, c.GetGreen() / 255.0f, c.GetBlue() / 255.0f, c.GetAlpha() / 255.0f);
}

// Packing loses precision: 0.5 * 255 = 127.5 is cut to 127, which reads back as about 0.498.
// Comparing a reloaded colour with the float it came from can therefore fail.
void FloatToColor(const TVec4& color, TsProtoBuf::Color& message) {
    PackedToColor(TColor(color), message);
}

void MaterialToMessage(const TGfxMaterial& material, TsProtoBuf::Material& message) {
    FloatToColor(FromColorValue(material.diffuse), *message.mutable_diffuse());
    FloatToColor(FromColorValue(material.ambient), *message.mutable_ambient());
    FloatToColor(FromColorValue(material.specular), *message.mutable_specular());
    FloatToColor(FromColorValue(material.emissive), *message.mutable_emissive());
    // The power is stored as a number of its own, outside the byte packing the four colours go
    // through.
    message.set_power(material.power);
}

TGfxMaterial MaterialFromMessage(const TsProtoBuf::Material& message) {
    TGfxMaterial material;
    material.diffuse = ToColorValue(ColorToFloat(message.diffuse()));
    material.emissive = ToColorValue(ColorToFloat(message.emissive()));
    material.ambient = ToColorValue(ColorToFloat(message.ambient()));
    material.specular = ToColorValue(ColorToFloat(message.specular()));
    material.power = message.power();
    return material;
}

int PrimitiveToMessage(int primitiveType) {
    switch (primitiveType) {
    case Gfx::PT_POINTLIST:
        return TsProtoBuf::PRIM_POINT_LIST;
    case Gfx::PT_LINELIST:
        return TsProtoBuf::PRIM_LINE_LIST;
    case Gfx::PT_LINESTRIP:
        return TsProtoBuf::PRIM_LINE_STRIP;
    case Gfx::PT_TRIANGLELIST:
        return TsProtoBuf::PRIM_TRIANGLE_LIST;
    case Gfx::PT_TRIANGLESTRIP:
        return TsProtoBuf::PRIM_TRIANGLE_STRIP;
    // Catches the triangle fan itself as well as unknown types, so an unknown type comes back from
    // PrimitiveFromMessage as a fan.
    default:
        return TsProtoBuf::PRIM_TRIANGLE_FAN;
    }
}

int PrimitiveFromMessage(int value) {
    switch (value) {
    case TsProtoBuf::PRIM_TRIANGLE_LIST:
        return Gfx::PT_TRIANGLELIST;
    case TsProtoBuf::PRIM_TRIANGLE_STRIP:
        return Gfx::PT_TRIANGLESTRIP;
    case TsProtoBuf::PRIM_LINE_LIST:
        return Gfx::PT_LINELIST;
    case TsProtoBuf::PRIM_LINE_STRIP:
        return Gfx::PT_LINESTRIP;
    case TsProtoBuf::PRIM_POINT_LIST:
        return Gfx::PT_POINTLIST;
    default:
        return Gfx::PT_TRIANGLEFAN;
    }
}

} // namespace TS50
