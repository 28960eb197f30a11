// Reading a BulletML file into a Document: the XML through expat (no external entities,
// no entity declarations at all), then every element, attribute, label and expression
// checked, and the nesting of actions bounded, so that a document that loads can run.
#pragma once

#include <string>

#include "bulletml/document.h"

constexpr long MaxPatternFileBytes = 1 << 20;  // 1 MiB; the largest noiz2sa barrage is under 4 KiB
constexpr int MaxElementDepth = 64;            // element nesting in the file
constexpr int MaxNodes = 100000;
constexpr int MaxActionFrames = 16;   // actions running inside each other in one runner (repeat counts two)
constexpr int MaxParamStack = 32;     // $ parameters held at once by the refs one runner is inside
constexpr int MaxParamsPerRef = MaxParamNumber;

// Loads bytes already read; `path` names them in messages. On failure the document is
// left empty and error is "PATH:LINE: what is wrong" (or "PATH: ..." without a line).
bool LoadBulletMLText(const std::string& path, const char* bytes, std::size_t size, Document& document,
                      std::string& error);

// Reads the file with plain file I/O (at most MaxPatternFileBytes) and loads it.
bool LoadBulletMLFile(const std::string& path, Document& document, std::string& error);
