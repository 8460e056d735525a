#pragma once

namespace TS50 {

// The 3D container format's message library, shut down as the program ends (core/model's
// TModelLink).
class TModelSubsystem {
public:
    virtual ~TModelSubsystem() = default;

    virtual void ShutdownMessageLibrary() = 0;
};

} // namespace TS50
