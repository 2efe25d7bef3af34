#pragma once

#include <juce_core/juce_core.h>

namespace zoro
{
// JUCE's XML parser recurses once per nested element, so a hostile document nested thousands of
// levels deep can exhaust a host thread's stack or take minutes to restore. This walks the text the
// way that parser reads it (same tokens, same recovery after errors), without building anything and
// without recursing further than the limit allows.
//
// Returns the deepest element nesting the parser would reach (0 for no element), or -1 when the text
// must not be given to the parser: it nests deeper than maxDepth, it declares a document type (whose
// entities may expand into elements the text does not show), a character reference runs into the end
// of the text (the parser steps past the terminating zero), a processing instruction is followed by
// text inside an element (the parser never finishes), an element or attribute name is not a valid
// XML name (which the parser asserts on), or an element has two attributes of the same name (counting
// "base64:x" as "x", as a value tree does), which would make two properties of one name.
int measureXmlNesting(const juce::String& xmlText, int maxDepth);
} // namespace zoro
