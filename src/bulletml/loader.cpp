// The expat handlers that build the node records, and the checks after the parse.
#include "bulletml/loader.h"

#include <expat.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Builds a Document from BulletML text in one pass and then checks it as a whole. Expat calls
// Builder for each start tag, end tag and run of text: Start appends a node and links it to its
// parent, Text gathers a leaf's characters, and End compiles them and checks that required
// children came. Once the parse is over, refs are resolved, action nesting is measured and the
// nodes that can draw random numbers are marked, in that order, since the later steps follow the
// resolved targets. The first error is kept, stops the work and leaves the caller an empty
// document.
struct ElementInfo {
  const char* name;
  NodeKind kind;
};
// Read both ways: Start looks up a tag's kind, and NameOf a kind's tag for messages. A tag absent
// from this table is refused as unknown.
constexpr ElementInfo Elements[] = {
    {"bulletml", NodeKind::BulletML}, {"action", NodeKind::Action}, {"actionRef", NodeKind::ActionRef},
    {"bullet", NodeKind::Bullet}, {"bulletRef", NodeKind::BulletRef}, {"fire", NodeKind::Fire},
    {"fireRef", NodeKind::FireRef}, {"repeat", NodeKind::Repeat}, {"times", NodeKind::Times},
    {"wait", NodeKind::Wait}, {"vanish", NodeKind::Vanish}, {"changeDirection", NodeKind::ChangeDirection},
    {"changeSpeed", NodeKind::ChangeSpeed}, {"accel", NodeKind::Accel}, {"direction", NodeKind::Direction},
    {"speed", NodeKind::Speed}, {"horizontal", NodeKind::Horizontal}, {"vertical", NodeKind::Vertical},
    {"term", NodeKind::Term}, {"param", NodeKind::Param}};

const char* NameOf(NodeKind kind) {
  for (const ElementInfo& e : Elements)
    if (e.kind == kind) return e.name;
  return "?";
}

// The elements whose text is compiled as an expression. Allowed gives them no children, so the
// single text buffer in Builder belongs to one leaf at a time.
bool IsLeaf(NodeKind k) {
  return k == NodeKind::Times || k == NodeKind::Wait || k == NodeKind::Direction || k == NodeKind::Speed ||
         k == NodeKind::Horizontal || k == NodeKind::Vertical || k == NodeKind::Term || k == NodeKind::Param;
}

bool IsCommand(NodeKind k) {
  return k == NodeKind::ChangeDirection || k == NodeKind::Accel || k == NodeKind::Vanish ||
         k == NodeKind::ChangeSpeed || k == NodeKind::Repeat || k == NodeKind::Wait || k == NodeKind::Fire ||
         k == NodeKind::FireRef || k == NodeKind::Action || k == NodeKind::ActionRef;
}

// Which children each element may hold.
bool Allowed(NodeKind parent, NodeKind child) {
  switch (parent) {
    case NodeKind::BulletML: return child == NodeKind::Bullet || child == NodeKind::Fire || child == NodeKind::Action;
    case NodeKind::Action: return IsCommand(child);
    case NodeKind::Bullet:
      return child == NodeKind::Direction || child == NodeKind::Speed || child == NodeKind::Action ||
             child == NodeKind::ActionRef;
    case NodeKind::Fire:
      return child == NodeKind::Direction || child == NodeKind::Speed || child == NodeKind::Bullet ||
             child == NodeKind::BulletRef;
    case NodeKind::ActionRef:
    case NodeKind::BulletRef:
    case NodeKind::FireRef: return child == NodeKind::Param;
    case NodeKind::Repeat: return child == NodeKind::Times || child == NodeKind::Action || child == NodeKind::ActionRef;
    case NodeKind::ChangeDirection: return child == NodeKind::Direction || child == NodeKind::Term;
    case NodeKind::ChangeSpeed: return child == NodeKind::Speed || child == NodeKind::Term;
    case NodeKind::Accel: return child == NodeKind::Horizontal || child == NodeKind::Vertical || child == NodeKind::Term;
    // Leaves and <vanish> take no child elements.
    default: return false;
  }
}

bool IsLabelled(NodeKind k) { return k == NodeKind::Action || k == NodeKind::Bullet || k == NodeKind::Fire; }
bool IsRef(NodeKind k) { return k == NodeKind::ActionRef || k == NodeKind::BulletRef || k == NodeKind::FireRef; }

// Holds references to the caller's path and document, so both must outlive it. A non-empty error
// means the load has failed, and the handlers then do nothing more.
struct Builder {
  const std::string& path;
  Document& doc;
  XML_Parser parser = nullptr;
  std::string error;
  std::vector<std::int32_t> open;  // the elements not yet closed
  std::string text;                // character data of the open leaf
  std::map<std::string, std::int32_t> labels[3];  // action, bullet, fire
  std::vector<std::string> refLabels;             // per node: the label a ref names
  std::vector<std::int32_t> lastChild;            // per node: its last child so far

  Builder(const std::string& name, Document& document) : path(name), doc(document) {}

  // The parser is null outside the parse, and the line then reads 0; later checks pass a node's
  // stored line instead.
  int Line() const { return parser ? static_cast<int>(XML_GetCurrentLineNumber(parser)) : 0; }

  void Fail(int line, const std::string& message) {
    if (!error.empty()) return;
    error = path + ":" + std::to_string(line) + ": " + message;
    // Expat may still deliver a few callbacks after a stop, which is why Start, End and Text test
    // the error first.
    if (parser) XML_StopParser(parser, XML_FALSE);
  }

  // Actions, bullets and fires have separate label spaces, so a bullet and an action may share a
  // label. A ref gets the index of the kind it names; the final 2 serves fire and fireRef.
  static int LabelSpace(NodeKind k) {
    return (k == NodeKind::Action || k == NodeKind::ActionRef) ? 0
           : (k == NodeKind::Bullet || k == NodeKind::BulletRef) ? 1 : 2;
  }

  void Start(const char* name, const char** attributes) {
    if (!error.empty()) return;
    const int line = Line();
    const ElementInfo* info = nullptr;
    for (const ElementInfo& e : Elements)
      if (std::strcmp(e.name, name) == 0) info = &e;
    // Tested before the unknown-element case, so that some other XML file is told it is not
    // BulletML instead of having its root called unknown.
    if (open.empty() && (info == nullptr || info->kind != NodeKind::BulletML))
      return Fail(line, std::string("not BulletML: the root is <") + name + ">, not <bulletml>");
    if (info == nullptr) return Fail(line, std::string("unknown element <") + name + ">");
    if (!open.empty()) {
      const Node& parent = doc.nodes[static_cast<std::size_t>(open.back())];
      if (!Allowed(parent.kind, info->kind))
        return Fail(line, std::string("<") + name + "> cannot stand inside <" + NameOf(parent.kind) + ">");
    }
    // The new element is not yet in open, so the deepest one accepted brings open to exactly
    // MaxElementDepth entries.
    if (static_cast<int>(open.size()) >= MaxElementDepth) return Fail(line, "elements nest deeper than 64");
    if (static_cast<int>(doc.nodes.size()) >= MaxNodes) return Fail(line, "more than 100000 elements");

    Node node{};
    node.kind = info->kind;
    node.type = info->kind == NodeKind::Direction ? ValueType::Aim : ValueType::Absolute;
    node.line = line;
    node.parent = open.empty() ? NoNode : open.back();
    node.firstChild = node.nextSibling = node.target = NoNode;
    node.labelIndex = -1;
    node.direction = node.speed = node.horizontal = node.vertical = node.term = node.times = node.body = NoNode;
    // The place the node will take when it is pushed at the end. Labels and tops record it before
    // then, which holds because nothing else is pushed to nodes in between.
    const auto index = static_cast<std::int32_t>(doc.nodes.size());
    std::string refLabel;
    bool hasLabel = false;

    for (int i = 0; attributes[i] != nullptr; i += 2) {
      const std::string attribute = attributes[i];
      const std::string value = attributes[i + 1];
      if (attribute == "label" && (IsLabelled(node.kind) || IsRef(node.kind))) {
        hasLabel = true;
        if (IsRef(node.kind)) {
          refLabel = value;
          continue;
        }
        // Real files reuse a label (an inline bullet labelled like the one defined later):
        // a ref names the last element with the label, as the file reads top to bottom.
        labels[LabelSpace(node.kind)][value] = index;
        node.labelIndex = static_cast<std::int32_t>(doc.labels.size());
        doc.labels.push_back(value);
        // A prefix test: "top", "top1" and "topLeft" all count. It applies at any depth, so a
        // labelled action inside another element is a top as well.
        if (node.kind == NodeKind::Action && value.rfind("top", 0) == 0) doc.tops.push_back(index);
      } else if (attribute == "type" && node.kind == NodeKind::BulletML) {
        if (value == "horizontal") {
          doc.horizontal = true;
        } else if (value != "vertical" && value != "none") {
          return Fail(line, "type '" + value + "' of <bulletml> is none, vertical or horizontal");
        }
      } else if ((attribute == "xmlns" || attribute.rfind("xmlns:", 0) == 0) && node.kind == NodeKind::BulletML) {
        // The parser is created without namespace processing, so these declarations arrive as
        // ordinary attributes and have to be let through.
        continue;
      } else if (attribute == "type" && (node.kind == NodeKind::Direction || node.kind == NodeKind::Speed ||
                                         node.kind == NodeKind::Horizontal || node.kind == NodeKind::Vertical)) {
        if (value == "aim" && node.kind == NodeKind::Direction) {
          node.type = ValueType::Aim;
        } else if (value == "absolute") {
          node.type = ValueType::Absolute;
        } else if (value == "relative") {
          node.type = ValueType::Relative;
        } else if (value == "sequence") {
          node.type = ValueType::Sequence;
        } else {
          return Fail(line, "type '" + value + "' of <" + NameOf(node.kind) + "> is " +
                                (node.kind == NodeKind::Direction ? "aim, " : "") + "absolute, relative or sequence");
        }
      } else {
        return Fail(line, "unknown attribute '" + attribute + "' on <" + NameOf(node.kind) + ">");
      }
    }
    if (IsRef(node.kind) && !hasLabel) return Fail(line, std::string("<") + NameOf(node.kind) + "> needs a label");

    if (node.parent != NoNode) {
      // This reference points into doc.nodes and is good only until the push_back below, so the
      // parent is updated first.
      Node& parent = doc.nodes[static_cast<std::size_t>(node.parent)];
      // Runs before the linking, so a refused child is never attached to its parent.
      if (!Digest(parent, node.kind, index, line)) return;
      // Children are linked in file order.
      std::int32_t& last = lastChild[static_cast<std::size_t>(node.parent)];
      if (last == NoNode) {
        parent.firstChild = index;
      } else {
        doc.nodes[static_cast<std::size_t>(last)].nextSibling = index;
      }
      last = index;
    }
    // The next two vectors are indexed by node as well, so the three must grow together, one entry
    // per element.
    doc.nodes.push_back(node);
    refLabels.push_back(refLabel);
    lastChild.push_back(NoNode);
    open.push_back(index);
    text.clear();
  }

  // Records a child in its parent's named slot, refusing a second one.
  bool Digest(Node& parent, NodeKind kind, std::int32_t index, int line) {
    std::int32_t* slot = nullptr;
    switch (kind) {
      case NodeKind::Direction: slot = &parent.direction; break;
      case NodeKind::Speed: slot = &parent.speed; break;
      case NodeKind::Horizontal: slot = &parent.horizontal; break;
      case NodeKind::Vertical: slot = &parent.vertical; break;
      case NodeKind::Term: slot = &parent.term; break;
      case NodeKind::Times: slot = &parent.times; break;
      case NodeKind::Param:
        parent.paramCount += 1;
        // Params have no slot of their own; they are counted here and found through the child
        // links.
        if (parent.paramCount <= MaxParamsPerRef) return true;
        Fail(line, "more than 16 <param> in one ref");
        return false;
      case NodeKind::Action:
      case NodeKind::ActionRef:
        // An action may hold many inner actions, run as commands in file order, so they take no
        // slot. In a bullet or repeat the action is the body, and there may be one.
        if (parent.kind == NodeKind::Action) return true;
        slot = &parent.body;
        break;
      case NodeKind::Bullet:
      case NodeKind::BulletRef: slot = &parent.body; break;
      default: return true;
    }
    // The root may hold many actions, bullets and fires, so the one-per-slot rule does not apply
    // and its slots stay NoNode.
    if (parent.kind == NodeKind::BulletML) return true;
    if (*slot != NoNode) {
      if (parent.kind == NodeKind::Bullet && slot == &parent.body) {
        Fail(line, "a <bullet> here runs one action: put the commands of several into one <action>");
      } else {
        Fail(line, std::string("a second <") + NameOf(kind) + "> inside <" + NameOf(parent.kind) + ">");
      }
      return false;
    }
    *slot = index;
    return true;
  }

  void End() {
    if (!error.empty() || open.empty()) return;
    const std::int32_t index = open.back();
    // End adds no nodes, so this reference stays good to the end of the function, for the lambda
    // too.
    Node& node = doc.nodes[static_cast<std::size_t>(index)];
    open.pop_back();
    if (IsLeaf(node.kind)) {
      const std::size_t first = text.find_first_not_of(" \t\r\n");
      if (first == std::string::npos) return Fail(node.line, std::string("<") + NameOf(node.kind) + "> holds no value");
      // Just the outer blanks go: " 10 + 5 " becomes "10 + 5", and the compiler skips the inner
      // ones.
      const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
      std::string message;
      if (!CompileExpression(trimmed, doc.program, node.value, message)) return Fail(node.line, message);
    }
    text.clear();
    // Errors point at the start tag, where the incomplete element begins, not at the end tag being
    // read.
    const auto missing = [&](const char* what) { Fail(node.line, std::string("<") + NameOf(node.kind) + "> needs " + what); };
    switch (node.kind) {
      // Direction and speed may be left out of a fire, so their slots can be NoNode; its body
      // cannot once the load succeeds.
      case NodeKind::Fire: if (node.body == NoNode) missing("a <bullet> or <bulletRef>"); break;
      case NodeKind::Repeat:
        if (node.times == NoNode) missing("<times>");
        else if (node.body == NoNode) missing("an <action> or <actionRef>");
        break;
      case NodeKind::ChangeDirection:
        if (node.direction == NoNode) missing("<direction>");
        else if (node.term == NoNode) missing("<term>");
        break;
      case NodeKind::ChangeSpeed:
        if (node.speed == NoNode) missing("<speed>");
        else if (node.term == NoNode) missing("<term>");
        break;
      // Both axes are optional: an accel with a term alone is accepted.
      case NodeKind::Accel: if (node.term == NoNode) missing("<term>"); break;
      default: break;
    }
  }

  void Text(const char* data, int length) {
    if (!error.empty() || open.empty()) return;
    const Node& node = doc.nodes[static_cast<std::size_t>(open.back())];
    if (IsLeaf(node.kind)) {
      // Keeps a huge leaf from piling up in memory. The 64 spare characters leave room for blanks
      // around the expression; the exact limit is tested by CompileExpression after trimming.
      if (text.size() + static_cast<std::size_t>(length) > MaxExpressionLength + 64u)
        return Fail(node.line, "expression longer than 1024 characters");
      // Expat may hand over one run of text in several calls, so the pieces are joined and
      // compiled in End.
      text.append(data, static_cast<std::size_t>(length));
      return;
    }
    // Indentation and line ends between tags arrive here as text too, so blanks must pass.
    for (int i = 0; i < length; ++i) {
      const char c = data[i];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
        return Fail(Line(), std::string("text is not allowed inside <") + NameOf(node.kind) + ">");
    }
  }

  // After the parse: every ref names a labelled element of its kind.
  bool Resolve() {
    // Waits for the end of the parse because a ref may name an element that comes later in the
    // file.
    for (std::size_t i = 0; i < doc.nodes.size(); ++i) {
      Node& node = doc.nodes[i];
      if (!IsRef(node.kind)) continue;
      const auto& space = labels[LabelSpace(node.kind)];
      const auto found = space.find(refLabels[i]);
      const char* kindName = node.kind == NodeKind::ActionRef ? "action" : node.kind == NodeKind::BulletRef ? "bullet" : "fire";
      if (found == space.end()) {
        Fail(node.line, std::string("no <") + kindName + "> is labelled '" + refLabels[i] + "'");
        return false;
      }
      node.target = found->second;
    }
    return true;
  }
};

// Expat passes back the pointer given to XML_SetUserData, which is the Builder.
void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  static_cast<Builder*>(user)->Start(name, attributes);
}
void XMLCALL OnEnd(void* user, const XML_Char*) { static_cast<Builder*>(user)->End(); }
void XMLCALL OnText(void* user, const XML_Char* data, int length) { static_cast<Builder*>(user)->Text(data, length); }
// A declaration ends the load even if nothing uses the entity.
void XMLCALL OnEntity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
  auto* builder = static_cast<Builder*>(user);
  builder->Fail(builder->Line(), "entity declarations are not allowed in a pattern file");
}

// The frames and parameters the deepest path from an action needs, each action visited once.
struct NestingCheck {
  Document& doc;
  Builder& builder;
  std::vector<std::uint8_t> state;  // 0 unvisited, 1 on the path, 2 done
  // Per action: the frames its deepest path takes, its own included.
  std::vector<std::int32_t> frames;
  // Per action: the most params held at once along one path below it.
  std::vector<std::int32_t> params;

  const Node& At(std::int32_t i) const { return doc.nodes[static_cast<std::size_t>(i)]; }

  // The action `a`, entered `depth` frames deep; false once an error is recorded.
  bool Visit(std::int32_t a, int depth, int line) {
    const auto ai = static_cast<std::size_t>(a);
    // Also bounds the recursion of Visit itself, since each call goes at least one frame deeper.
    if (depth > MaxActionFrames) {
      builder.Fail(line, "actions nest deeper than 16 (each repeat counts two)");
      return false;
    }
    // Meeting an action that is still on the path means it reaches itself through its refs.
    if (state[ai] == 1) {
      const std::int32_t label = At(a).labelIndex;
      builder.Fail(line, "<action> labelled '" + (label >= 0 ? doc.labels[static_cast<std::size_t>(label)] : "") +
                             "' refers to itself in a cycle");
      return false;
    }
    if (state[ai] == 2) {
      // The stored need is reused without walking again. The action's own frame is in both
      // numbers, hence the -1: entered at depth 15 with a need of 3, it reaches 15 - 1 + 3 = 17
      // and fails.
      if (depth - 1 + frames[ai] > MaxActionFrames) {
        builder.Fail(line, "actions nest deeper than 16 (each repeat counts two)");
        return false;
      }
      return true;
    }
    state[ai] = 1;
    std::int32_t needFrames = 1, needParams = 0;
    // Fires are not followed: a bullet's action is measured on its own, starting from depth 1 in
    // Run. So a bullet may fire itself without counting as a cycle.
    for (std::int32_t c = At(a).firstChild; c != NoNode; c = At(c).nextSibling) {
      const Node& child = At(c);
      std::int32_t inner = NoNode, extraFrames = 0, extraParams = 0;
      const Node* call = &child;
      if (child.kind == NodeKind::Repeat) {
        // The body exists, because End refused any repeat without one.
        call = &At(child.body);
        extraFrames = 1;
      }
      if (call->kind == NodeKind::Action) {
        // An inline action is itself the node to visit; its index is its distance from the start
        // of nodes.
        inner = static_cast<std::int32_t>(call - doc.nodes.data());
      } else if (call->kind == NodeKind::ActionRef) {
        inner = call->target;
        extraParams = call->paramCount;
      }
      if (inner == NoNode) continue;
      if (!Visit(inner, depth + extraFrames + 1, call->line)) return false;
      const auto ii = static_cast<std::size_t>(inner);
      // A repeat adds a frame of its own: an action that repeats a simple action needs 1 + 1 + 1 =
      // 3.
      needFrames = std::max(needFrames, 1 + extraFrames + frames[ii]);
      // Params add up along a path, but siblings run one after another, so the largest counts: a
      // ref with 2 params to an action needing 3 needs 5.
      needParams = std::max(needParams, extraParams + params[ii]);
    }
    frames[ai] = needFrames;
    params[ai] = needParams;
    state[ai] = 2;
    if (needParams > MaxParamStack) {
      builder.Fail(At(a).line, "refs nest holding more than 32 params at once");
      return false;
    }
    return true;
  }

  bool Run() {
    state.assign(doc.nodes.size(), 0);
    frames.assign(doc.nodes.size(), 0);
    params.assign(doc.nodes.size(), 0);
    // Starts from each action not yet reached, so actions that no top uses are checked as well.
    for (std::size_t i = 0; i < doc.nodes.size(); ++i) {
      if (doc.nodes[i].kind == NodeKind::Action && state[i] == 0 &&
          !Visit(static_cast<std::int32_t>(i), 1, doc.nodes[i].line))
        return false;
    }
    return true;
  }
};

// Fills drawsRandom: a node draws when its own expression does, or any child or the node it
// refers to does. References can form cycles, so the marks spread until nothing changes.
void MarkRandomDraws(Document& doc) {
  const std::size_t count = doc.nodes.size();
  doc.drawsRandom.assign(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const Expression e = doc.nodes[i].value;
    for (std::int32_t s = e.first; s < e.first + e.count; ++s)
      if (doc.program[static_cast<std::size_t>(s)].op == ExprOp::Rand) doc.drawsRandom[i] = 1;
  }
  // Marks are only ever set, so the passes end: one that sets nothing is the last. Several may be
  // needed, since a node's children and often its target come later in the array than the node
  // itself.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (doc.drawsRandom[i] != 0) continue;
      const Node& n = doc.nodes[i];
      bool draws = IsRef(n.kind) && n.target != NoNode && doc.drawsRandom[static_cast<std::size_t>(n.target)] != 0;
      for (std::int32_t c = n.firstChild; c != NoNode && !draws; c = doc.nodes[static_cast<std::size_t>(c)].nextSibling)
        draws = doc.drawsRandom[static_cast<std::size_t>(c)] != 0;
      if (draws) {
        doc.drawsRandom[i] = 1;
        changed = true;
      }
    }
  }
}

}  // namespace

bool LoadBulletMLText(const std::string& path, const char* bytes, std::size_t size, Document& document,
                      std::string& error) {
  document = Document{};
  document.path = path;
  Builder builder(path, document);
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (!parser) {
    error = path + ": out of memory for the XML parser";
    return false;
  }
  builder.parser = parser.get();
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  XML_SetEntityDeclHandler(parser.get(), OnEntity);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  // The whole text goes in as one final piece, so an unclosed element is reported by this call.
  const XML_Status status = XML_Parse(parser.get(), bytes, static_cast<int>(size), XML_TRUE);
  // A stop made by Fail also returns an error status; the builder's own message is the useful one
  // and is kept.
  if (builder.error.empty() && status != XML_STATUS_OK) {
    builder.error = path + ":" + std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                    ": not XML: " + XML_ErrorString(XML_GetErrorCode(parser.get()));
  }
  // The checks below may call Fail, which must no longer try to stop a parser that has finished.
  builder.parser = nullptr;
  if (builder.error.empty() && document.nodes.empty()) builder.error = path + ":1: not XML: no element";
  // Each check runs only if those before it passed: the nesting check follows ref targets, which
  // Resolve fills in.
  if (builder.error.empty()) builder.Resolve();
  if (builder.error.empty() && document.tops.empty()) {
    builder.Fail(document.nodes[0].line, "no <action> has a label beginning with 'top', so nothing would run");
  }
  if (builder.error.empty()) {
    NestingCheck check{document, builder, {}, {}, {}};
    check.Run();
  }
  if (!builder.error.empty()) {
    error = builder.error;
    // The caller gets an empty document, never a half-built one.
    document = Document{};
    return false;
  }
  MarkRandomDraws(document);
  error.clear();
  return true;
}

bool LoadBulletMLFile(const std::string& path, Document& document, std::string& error) {
  document = Document{};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  // One byte more than the limit, so a file that is too large shows itself by filling the extra
  // byte, without asking for its size.
  std::vector<char> bytes(static_cast<std::size_t>(MaxPatternFileBytes) + 1);
  const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  // Saved at once, because fclose may change errno.
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    error = path + ": cannot be read: " + std::strerror(readError);
    return false;
  }
  if (size > static_cast<std::size_t>(MaxPatternFileBytes)) {
    error = path + ": larger than 1 MiB, too large for a pattern file";
    return false;
  }
  return LoadBulletMLText(path, bytes.data(), size, document, error);
}
