#pragma once

#include "game/framework/KEntityUpdate.h"

namespace TS50 {

// The picture of one jewel on a cabinet's stand: the venue's image of the cabinet's jewel type in
// the stand's colour. Shown, the stand is filled; hidden, it is empty.
class KJewel : public KEntityUpdate {
public:
    KJewel(int colour, int jewelType);
    ~KJewel() override;

    // Attaches "elements/venues/venue<V>/jewels/<type>/<colour>", V from the script global
    // "gCurrentVenue" now; nothing when there is no such picture.
    void CreateVisual();
    // The image's name for the venue.
    static str ImageName(int venue, int jewelType, int colour);

    int GetColour() const { return m_colour; }
    int GetJewelType() const { return m_jewelType; }

private:
    int m_colour;
    int m_jewelType;
};

} // namespace TS50
