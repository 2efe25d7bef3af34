#pragma once

// Product identity from the build's JucePlugin_* compile definitions, so that the name and version text are
// defined once (in CMakeLists.txt) and read everywhere: processor, update check, settings footer.
namespace zoro::ProductInfo
{
inline constexpr const char* kName = JucePlugin_Name;
inline constexpr const char* kVersion = JucePlugin_VersionString;
inline constexpr const char* kSlug = "zororeva-vevu";
} // namespace zoro::ProductInfo
