/*
 * Parses an animation's XML with TinyXML and fills a texture's record from top to bottom. Read
 * drives the pass: sheet attributes first, then the frames, with ReadFrame given the frame before
 * so that values can carry over, then the timelines, which ReadTimeline builds and Read files by
 * name. The record is written while parsing goes on, so a late failure leaves the earlier fields
 * changed. ReadSheetNames is a separate, smaller parse of the same format that hands back two
 * names.
 */
#include "core/sprite/TAnimationXmlReader.h"

#include "core/base/TTraceLog.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/system/XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>

namespace TS50 {

namespace {

// The attribute's text; null when it is missing.
const char* Text(const TiXmlElement& element, const char* name) {
    return element.Attribute(name);
}

// Treats an empty attribute like a missing one, where Text tells the two apart.
bool HasText(const TiXmlElement& element, const char* name) {
    const char* text = element.Attribute(name);
    return text != nullptr && *text != '\0';
}

// Decimal text as the engine reads numbers (leading spaces, sign, digits; the rest ignored);
// fallback when the attribute is missing.
int Integer(const TiXmlElement& element, const char* name, int fallback = 0) {
    const char* text = element.Attribute(name);
    return text ? str(text).ToInt() : fallback;
}

} // namespace

// The format must hold exactly one %s, which takes the asset name. The false result lets Read log
// and leave in one statement.
bool TAnimationXmlReader::Fail(const char* format) {
    TraceLog(str::Printf(format, m_texture.GetRecord().assetName.CStr()));
    return false;
}

bool TAnimationXmlReader::ReadSheetNames(const char* text, size_t size, const str& assetName, str& image,
                                         str& mask) {
    TiXmlDocument document;
    // A null text is parsed as an empty one whatever size says, so it has no img and the answer is
    // false, with image and mask left as they were.
    const bool parsed = ParseXmlText(document, text ? text : "", text ? size : 0, assetName);
    const TiXmlElement* root = parsed ? document.RootElement() : nullptr;
    const TiXmlElement* img = root ? root->FirstChildElement("img") : nullptr;
    if (!img) return false;
    image = Text(*img, "name") ? str(Text(*img, "name")) : str();
    mask = Text(*img, "mask") ? str(Text(*img, "mask")) : str();
    return true;
}

bool TAnimationXmlReader::Read(const char* text, size_t size) {
    TAnimatedTextureData& data = m_texture.GetRecord();
    // Cleared before the first check, so that no early return below leaves timelines of an earlier
    // read.
    data.animations.clear();

    // Parsed through the system's safe text: the XML library reads past a cut UTF-8 sequence.
    TiXmlDocument document;
    const bool parsed = ParseXmlText(document, text ? text : "", text ? size : 0, data.assetName);
    const TiXmlElement* root = parsed ? document.RootElement() : nullptr;
    if (!root) return Fail("Animation %s does not contain a sequence node");

    // A missing attribute keeps what the record already holds; an empty one overwrites it.
    if (const char* name = Text(*root, "name")) data.name = name;
    if (const char* source = Text(*root, "source")) data.source = source;

    const TiXmlElement* img = root->FirstChildElement("img");
    if (!img) return Fail("Animation %s does not contain an img node");
    // regx decides for the pair: with it a missing regy becomes 0, without it regy is not looked
    // at and both old values stay.
    if (Text(*img, "regx")) {
        data.imageRegX = Integer(*img, "regx");
        data.imageRegY = Integer(*img, "regy");
    }
    int size2d = 0;
    if (img->QueryIntAttribute("w", &size2d) == TIXML_SUCCESS) data.imageWidth = size2d;
    if (img->QueryIntAttribute("h", &size2d) == TIXML_SUCCESS) data.imageHeight = size2d;
    if (const char* image = Text(*img, "name")) data.image = image;
    if (const char* mask = Text(*img, "mask")) data.mask = mask;

    const TiXmlElement* frameList = root->FirstChildElement("framelist");
    // From here a failure comes after the image fields were set, while frames still holds the list
    // it had before.
    if (!frameList) return Fail("Animation %s does not contain a framelist node");
    int count = 0;
    for (const TiXmlElement* frame = frameList->FirstChildElement("frame"); frame;
         frame = frame->NextSiblingElement("frame"))
        ++count;
    if (count == 0) return Fail("Animation %s does not contain any frames!");

    // Replaces the old frames with fresh ones, which ReadFrame needs, and fixes the size so that
    // references taken in the loop stay valid.
    data.frames.assign(static_cast<size_t>(count), TAnimationFrame());
    data.frameTextures.clear();
    data.maxWidth = data.maxHeight = 0;
    int index = 0;
    for (const TiXmlElement* element = frameList->FirstChildElement("frame"); element;
         element = element->NextSiblingElement("frame"), ++index) {
        TAnimationFrame& frame = data.frames[index];
        ReadFrame(*element, frame, index > 0 ? &data.frames[index - 1] : nullptr);
        // Width and height are tracked apart: frames of 10x40 and 30x20 give 30 by 40.
        data.maxWidth = std::max(data.maxWidth, frame.w);
        data.maxHeight = std::max(data.maxHeight, frame.h);
    }

    const std::shared_ptr<TAnimatedTexture> owner = m_texture.SharedFromThis();
    bool anyTimeline = false;
    for (const TiXmlElement* element = root->FirstChildElement("timeline"); element;
         element = element->NextSiblingElement("timeline")) {
        anyTimeline = true;
        std::shared_ptr<TKeyFramedAnimation> timeline = ReadTimeline(*element);
        timeline->SetTexture(owner);
        // A later timeline of the same name replaces the earlier one, and unnamed ones share the
        // name "main".
        data.animations[timeline->GetName()] = timeline;
    }
    if (!anyTimeline) m_texture.BuildMainAnimation();

    if (m_oldFiles) {
        if (const TiXmlElement* script = root->FirstChildElement("script")) {
            // The attribute wins when it has text, then the element's own text; with neither the
            // script becomes empty.
            const char* code = Text(*script, "luascript");
            if (!code || !*code) code = script->GetText();
            data.script = code ? code : "";
        }
    }
    return true;
}

// The frame must be freshly constructed: anchors are appended and a missing name is not reset. A
// null previous leaves the constructor's registration point and transform in place.
void TAnimationXmlReader::ReadFrame(const TiXmlElement& element, TAnimationFrame& frame,
                                    const TAnimationFrame* previous) {
    frame.x = Integer(element, "x");
    frame.y = Integer(element, "y");
    frame.w = Integer(element, "w");
    frame.h = Integer(element, "h");
    if (const char* name = Text(element, "name")) frame.name = name;
    frame.alpha = HasText(element, "alpha") ? str(Text(element, "alpha")).ToFloat() : 1.0f;

    if (Text(element, "regx")) {
        frame.regX = Integer(element, "regx");
        frame.regY = Integer(element, "regy");
    } else if (previous) {
        frame.regX = previous->regX;
        frame.regY = previous->regY;
    }

    if (const char* xform = Text(element, "xform")) {
        // Number by number: each read starts at the next space after the previous start.
        const str text(xform);
        // Zeros fill up a short list: "2 0 0 2" gives 2, 0, 0, 2, 0, 0, with nothing mixed in from
        // the previous frame.
        float values[6] = {0, 0, 0, 0, 0, 0};
        int position = 0;
        for (int i = 0; i < 6; ++i) {
            values[i] = text.ToFloat(position);
            // After the first number position sits on a space, so a search from position itself
            // would find that same space again.
            const int space = text.FindChar(' ', 0, position + 1);
            if (space < 0) break;
            position = space;
        }
        std::copy(values, values + 6, frame.transform);
    } else if (previous) {
        std::copy(previous->transform, previous->transform + 6, frame.transform);
    }

    for (const TiXmlElement* anchor = element.FirstChildElement("anchor"); anchor;
         anchor = anchor->NextSiblingElement("anchor")) {
        TAnimationAnchor entry;
        if (const char* name = Text(*anchor, "name")) entry.name = name;
        entry.x = Integer(*anchor, "x");
        entry.y = Integer(*anchor, "y");
        frame.anchors.push_back(entry);
    }
}

std::shared_ptr<TKeyFramedAnimation> TAnimationXmlReader::ReadTimeline(const TiXmlElement& element) {
    const char* name = Text(element, "name");
    auto timeline = std::make_shared<TKeyFramedAnimation>(name && *name ? str(name) : str("main"),
                                                          Integer(element, "frametime"));
    for (const TiXmlElement* key = element.FirstChildElement("keyframe"); key;
         key = key->NextSiblingElement("keyframe")) {
        T2dKeyFrame keyFrame;
        // The frame attribute is applied first, so an action attribute below overrides its kind;
        // among several actions the first in the if chain wins.
        if (HasText(*key, "frame")) {
            keyFrame.kind = T2dKeyFrame::kFrame;
            const int number = Integer(*key, "frame");
            // Frame 1 in the file is index 0. INT_MIN stays as it is because subtracting 1 would
            // overflow.
            keyFrame.frame = number > INT_MIN ? number - 1 : INT_MIN;
        }
        if (const char* keyName = Text(*key, "name")) keyFrame.name = keyName;
        if (HasText(*key, "jumpto")) {
            keyFrame.kind = T2dKeyFrame::kJump;
            keyFrame.text = Text(*key, "jumpto");
            keyFrame.frame = 0;
        } else if (HasText(*key, "switchtotimeline")) {
            keyFrame.kind = T2dKeyFrame::kSwitch;
            keyFrame.text = Text(*key, "switchtotimeline");
            keyFrame.frame = 0;
        } else if (HasText(*key, "lua")) {
            keyFrame.kind = T2dKeyFrame::kLua;
            keyFrame.text = Text(*key, "lua");
        } else if (HasText(*key, "comment")) {
            keyFrame.kind = T2dKeyFrame::kComment;
            keyFrame.text = Text(*key, "comment");
        }
        keyFrame.time = T2dKeyFrame::kTimeDefault;
        if (HasText(*key, "time")) {
            const str time(Text(*key, "time"));
            keyFrame.time = time == str("pause") ? T2dKeyFrame::kTimePause : time.ToInt();
        }
        timeline->AddKeyFrame(keyFrame);
    }
    // Needs the complete list, since a jump may name a key frame further down: "loop" becomes
    // "2;loop" when the third key frame is the first of that name.
    timeline->Finalize();
    return timeline;
}

} // namespace TS50
