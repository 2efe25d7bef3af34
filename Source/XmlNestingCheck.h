#pragma once

#include <juce_core/juce_core.h>

// JUCE's XML parser recurses once per nested element, so a hostile document nested thousands of
// levels deep can exhaust a host thread's stack or take minutes to restore. This walks the text the
// way that parser reads it (same tokens, same recovery after errors), without building anything and
// without recursing further than the limit allows.
//
// Returns the deepest element nesting the parser would reach, capped at maxDepth + 1. It also returns
// maxDepth + 1 for text the parser cannot read safely: a document type declaration (its entities may
// expand into elements the text does not show), a character reference that runs into the end of the
// text (the parser steps past the terminating zero), and a processing instruction followed by text
// inside an element (the parser never finishes).
int measureXmlNesting(const juce::String& xmlText, int maxDepth);
