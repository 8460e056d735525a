#pragma once

namespace TS50 {

class TWindowScript;

// Registers the window half of the window script's Lua API: window creation from description
// tables ("GenericCreate", "PostCreate"), the modal stack ("PushModal", "DoPopModal",
// "ClearModalChildren", "GetWindowDepth"), messages ("CreateNamedMessage",
// "CreateCloseMessage", "PostMessage", "PostMessageToParent"), window lookups and changes by
// name, labels, images and buttons, the built-in classes "Slider", "Bitmap", "Button", "Text",
// "TextEdit" and "Window", and the message metatable. Registering twice is harmless.
void RegisterWindowScriptFunctions(TWindowScript& script);

} // namespace TS50
