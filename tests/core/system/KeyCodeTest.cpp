/*
 * Pins the mapping from virtual key numbers to the engine's key codes, and the names given to
 * those codes. The mapping test lists the keys that change and then walks all 256 numbers, so an
 * unlisted key that starts to change fails as well. Arrow, paging and function keys have negative
 * codes, which keeps them apart from characters.
 */
#include "core/system/TKeyCode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace TS50;

TEST(KeyCode, EveryVirtualKeyMapsAsTheEngineExpects) {
    // The keys that change; every other virtual key keeps its number.
    std::map<int, int> changed = {
        {16, -121}, {17, -120}, {18, -119}, {33, -123}, {34, -122}, {37, -126}, {38, -128},
        {39, -125}, {40, -127}, {45, -124}, {46, -1},   {106, 42},  {107, 43},  {187, 43},
        {108, 10},  {109, 45},  {189, 45},  {110, 46},  {190, 46},  {111, 47},  {191, 47},
        {186, 59},  {188, 44},  {192, 96},  {219, 91},  {220, 92},  {221, 93},  {222, 39},
    };
    // Keys 96 to 105 share the codes of the characters '0' to '9', so 103 becomes 55, the code of
    // '7'.
    for (int pad = 0; pad <= 9; ++pad)
        changed[96 + pad] = '0' + pad;
    // Twelve keys from 112 on run from -100 to -89, so F5, key 116, becomes -96.
    for (int f = 0; f < 12; ++f)
        changed[112 + f] = -100 + f;
    for (int f = 124; f <= 135; ++f)
        changed[f] = 0;
    for (int vk = 0; vk < 256; ++vk) {
        const auto it = changed.find(vk);
        EXPECT_EQ(VirtualKeyToKeyCode(vk), it == changed.end() ? vk : it->second) << "virtual key " << vk;
    }
}

TEST(KeyCode, Names) {
    const std::map<int, std::string> named = {
        {13, "Enter"},      {27, "Escape"},     {9, "Tab"},           {8, "Backspace"}, {-128, "Up"},
        {-127, "Down"},     {-126, "Left"},     {-125, "Right"},      {-124, "Paste"},  {-123, "PageUp"},
        {-122, "PageDown"}, {-121, "ShiftKey"}, {-120, "ControlKey"}, {-119, "AltKey"}, {-1, "Delete"},
        {-100, "F1"},       {-96, "F5"},        {-89, "F12"},         {'A', "A"},       {'7', "7"},
        {'+', "+"},         {0xE9, "\xC3\xA9"},
    };
    for (const auto& [code, name] : named)
        EXPECT_STREQ(GetKeyName(code).CStr(), name.c_str()) << code;
    // The codes just outside the function keys are characters of their own, not F-keys.
    EXPECT_STRNE(GetKeyName(-101).CStr(), "F0");
    EXPECT_STRNE(GetKeyName(-88).CStr(), "F13");
}
