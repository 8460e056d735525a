/*
 * Builds an XML text of machine facts under one "specs" element and answers the two settings that
 * ask for it. Build first adds the capabilities from the render subsystem, then copies chosen
 * facts out of a diagnostics report. Either source may be absent: the helpers then add a marker or
 * nothing, and the description is still produced.
 */
#include "core/system/THardwareReport.h"

#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/files/TFile.h"
#include "core/system/Settings.h"
#include "core/system/TRenderSubsystem.h"
#include "core/system/TSystemReport.h"
#include "core/system/XmlText.h"

#include <tinyxml.h>

#include <vector>

namespace TS50 {

namespace {

// Each name is both the child looked up in the report and the element written to the description,
// which follows the order of the list. The same holds for the two lists below.
const char* const kSystemFacts[] = {"MachineName", "OperatingSystem", "Language",       "PageFile",
                                    "Processor",   "Memory",          "DirectXVersion", "Processor"};
const char* const kDisplayFacts[] = {"CardName",         "Manufacturer",  "ChipType",    "DACType",
                                     "DeviceKey",        "DisplayMemory", "CurrentMode", "MonitorMaxRes",
                                     "DriverVersion",    "DriverDate",    "DriverSize",  "DDIVersion",
                                     "DeviceIdentifier", "VendorID",      "DeviceID",    "RevisionID"};
const char* const kSoundFacts[] = {"Description", "HardwareID",     "DriverDate",
                                   "DriverSize",  "DriverProvider", "PrimaryBuffers"};

void AddFact(TiXmlElement& root, const char* name, const str& text) {
    // TinyXML's InsertEndChild stores a copy of the node it is given, so the element and its text
    // can be locals here.
    TiXmlElement element(name);
    element.InsertEndChild(TiXmlText(text.CStr()));
    root.InsertEndChild(element);
}

void AddCaps(TiXmlElement& root) {
    TRenderSubsystem* renderer = TEngineServices::Get().renderer.Peek();
    THardwareReport::TCaps caps;
    if (!renderer || !renderer->GetDeviceCaps(caps)) {
        AddFact(root, "NoDX9", "DirectX 9 lib not found or couldn't load");
        return;
    }
    // Sizes and counts are written in decimal, such as "4096x4096"; versions and capability bits
    // are written in hexadecimal without a prefix.
    AddFact(root, "MaxTextureSize", str::Printf("%ux%u", caps.maxTextureWidth, caps.maxTextureHeight));
    AddFact(root, "PixelShaderMask", str::Printf("%x", caps.pixelShaderVersion));
    AddFact(root, "VertexShaderMask", str::Printf("%x", caps.vertexShaderVersion));
    AddFact(root, "MaxSimultaneousTextures", str::Printf("%u", caps.maxSimultaneousTextures));
    AddFact(root, "MaxPrimitiveCount", str::Printf("%u", caps.maxPrimitiveCount));
    AddFact(root, "StretchRectFilterCaps", str::Printf("%x", caps.stretchRectFilterCaps));
    AddFact(root, "TextureAddressCaps", str::Printf("%x", caps.textureAddressCaps));
    AddFact(root, "PrimitiveMiscCaps", str::Printf("%x", caps.primitiveMiscCaps));
    AddFact(root, "RasterCaps", str::Printf("%x", caps.rasterCaps));
    AddFact(root, "DevCaps", str::Printf("%x", caps.devCaps));
    AddFact(root, "FVFCaps", str::Printf("%x", caps.fvfCaps));
}

// Copies the named children of a group; a missing group or fact adds nothing.
template <size_t N>
void CopyFacts(TiXmlElement& root, const TiXmlElement* group, const char* const (&names)[N]) {
    if (!group) return;
    for (const char* name : names) {
        const TiXmlElement* source = group->FirstChildElement(name);
        if (!source) continue;
        const TiXmlNode* first = source->FirstChild();
        // An element that is present but empty is written as "none", which keeps it apart from a
        // missing one, which is skipped.
        AddFact(root, name, first ? str(first->Value()) : str("none"));
    }
}

// Passes null through, so lookups can be nested without a check at each level. A missing level
// ends as a null group, which CopyFacts ignores.
const TiXmlElement* Child(const TiXmlElement* parent, const char* name) {
    return parent ? parent->FirstChildElement(name) : nullptr;
}

void AddReportFacts(TiXmlElement& root, const str& reportPath) {
    TFile file;
    if (!file.Open(reportPath, kFileRead)) return;
    std::vector<char> text(size_t(file.GetLength()));
    // Read may deliver less than the file's length; the buffer is cut to what arrived so the
    // parser sees no filler bytes.
    text.resize(file.Read(text.data(), uint32_t(text.size())));
    TiXmlDocument report;
    // The reader tells an unreadable report in its one line; its facts are left out.
    if (!ParseXmlText(report, text.data(), text.size(), reportPath)) return;
    const TiXmlElement* dxdiag = report.FirstChildElement("DxDiag");
    CopyFacts(root, Child(dxdiag, "SystemInformation"), kSystemFacts);
    // Child takes the first match at each level, so only the first display device is described,
    // and likewise the first sound device below.
    CopyFacts(root, Child(Child(dxdiag, "DisplayDevices"), "DisplayDevice"), kDisplayFacts);
    CopyFacts(root, Child(Child(Child(dxdiag, "DirectSound"), "SoundDevices"), "SoundDevice"), kSoundFacts);
}

} // namespace

str THardwareReport::Build(const str& reportPath) {
    TiXmlDocument document;
    TiXmlElement root("specs");
    AddCaps(root);
    AddReportFacts(root, reportPath);
    // This inserts a copy of the root, so the facts must all be added before it.
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return str(printer.CStr());
}

bool THardwareReport::HandleSetting(const str& key, const str& value) {
    if (key == str(Setting::kGetSpecs.name)) {
        SetSetting(Setting::kSpecs, Build());
        return true;
    }
    if (key == str(Setting::kCollectSpecs.name)) {
        TSystemReport* report = TEngineServices::Get().systemReport.Peek();
        if (report && !report->Write(value))
            TraceLog(str::Printf("Could not write the system report into %s", value.CStr()));
        // The key counts as handled even when the write failed or no report service is bound.
        return true;
    }
    return false;
}

} // namespace TS50
