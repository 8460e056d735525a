#pragma once

namespace TS50 {

// The 3D container format's message library, shut down as the program ends. Nothing implements
// it yet; the model pipeline will.
class TModelSubsystem {
public:
    virtual ~TModelSubsystem() = default;

    virtual void ShutdownMessageLibrary() = 0;
};

} // namespace TS50
