#pragma once

namespace TS50 {

// The jewels a showcase holds, by the number the map files give each showcase and the level files
// give the customers' wishes: the showcase's subtype, the subtype of the jewel requests it serves
// and the folder of the venue's pictures ("elements/venues/venue<V>/jewels/<number>/").
enum eJewelType : int {
    kJewelNecklace = 1,
    kJewelBracelet = 2,
    kJewelEarrings = 3,
    kJewelBangle = 4,
};

// A jewel's grade: the colour of the stand it was taken from, stand n (counted from 1) holding
// grade n. The black stand's jewels are the finest.
enum eJewelGrade : int {
    kGradeWhite = 1,
    kGradeRed = 2,
    kGradeBlack = 3,
};

} // namespace TS50
