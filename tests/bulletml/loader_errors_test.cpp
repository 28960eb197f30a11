// Every kind of bad pattern file is refused with "FILE:LINE: what is wrong", and a good
// one gives the node records the runner reads.
#include "bulletml/loader.h"

#include <gtest/gtest.h>

#include "bulletml/barrage_fixture.h"

namespace {

// Writes small pattern files, loads them and compares the outcome: for bad files the whole message
// with its line, for good ones the resolved nodes or the first frame they produce. The table of
// bad texts goes through both the loader and the separate pattern check, which have to agree word
// for word. Line numbers in the expected messages follow from counting the line breaks in each
// text, so a break added to this shared opening shifts nearly all of them. Nodes refer to one
// another by index into the document's node list, and the last test follows those indexes from a
// top action to its reference and on to the target.
const char* const Head = "<?xml version=\"1.0\" ?>\n<bulletml>\n";  // the body starts on line 3

// The error text starts with the colon before the line number, so the path put in front of it
// gives the complete message.
struct ErrorCase {
  const char* name;
  std::string text;
  std::string error;  // after "FILE"
};

// The extra text lands after the closing fire tag, beside the element and not inside it.
std::string Fire(const char* inner = "") { return std::string("<fire><bullet/></fire>") + inner; }

std::vector<ErrorCase> ErrorCases() {
  const std::string top = "<action label=\"top\">";
  return {
      {"not XML", std::string(Head) + top + "\n<fire>\n</action></bulletml>",
       ":5: not XML: mismatched tag"},
      {"empty file", "", ":1: not XML: no element found"},
      {"not BulletML", "<?xml version=\"1.0\"?>\n<html/>", ":2: not BulletML: the root is <html>, not <bulletml>"},
      {"unknown element", std::string(Head) + top + "\n<fyre/></action></bulletml>", ":4: unknown element <fyre>"},
      {"element in the wrong place", std::string(Head) + top + "\n<term>1</term></action></bulletml>",
       ":4: <term> cannot stand inside <action>"},
      {"unknown attribute", std::string(Head) + top + "\n<wait frames=\"2\">1</wait></action></bulletml>",
       ":4: unknown attribute 'frames' on <wait>"},
      {"bad type", std::string(Head) + top + "\n<fire><speed type=\"aim\">1</speed><bullet/></fire></action></bulletml>",
       ":4: type 'aim' of <speed> is absolute, relative or sequence"},
      {"unknown label", std::string(Head) + top + "\n\n<actionRef label=\"nope\"/></action></bulletml>",
       ":5: no <action> is labelled 'nope'"},
      {"ref without label", std::string(Head) + top + "\n<bulletRef/></action></bulletml>",
       ":4: <bulletRef> cannot stand inside <action>"},
      {"malformed expression", std::string(Head) + top + "\n<wait>3*</wait></action></bulletml>",
       ":4: malformed expression '3*': expression ends where a number was expected"},
      {"empty value", std::string(Head) + top + "\n<wait> </wait></action></bulletml>", ":4: <wait> holds no value"},
      {"missing part", std::string(Head) + top + "\n<repeat><action/></repeat></action></bulletml>",
       ":4: <repeat> needs <times>"},
      {"fire without bullet", std::string(Head) + top + "\n<fire><speed>1</speed></fire></action></bulletml>",
       ":4: <fire> needs a <bullet> or <bulletRef>"},
      {"text in a container", std::string(Head) + top + "\nfire!</action></bulletml>",
       ":4: text is not allowed inside <action>"},
      {"cycle", std::string(Head) + top + "<actionRef label=\"a\"/></action>\n<action label=\"a\">\n<actionRef label=\"b\"/></action>\n"
                                          "<action label=\"b\"><wait>1</wait>\n<actionRef label=\"a\"/></action></bulletml>",
       ":7: <action> labelled 'a' refers to itself in a cycle"},
      {"self reference", std::string(Head) + "<action label=\"top\">\n<actionRef label=\"top\"/></action></bulletml>",
       ":4: <action> labelled 'top' refers to itself in a cycle"},
      {"nesting past 16 actions",
       std::string(Head) + top + "\n" + [] {
         std::string s;
         for (int i = 0; i < 16; ++i) s += "<action>";
         s += "<wait>1</wait>";
         for (int i = 0; i < 16; ++i) s += "</action>";
         return s;
       }() + "</action></bulletml>",
       ":4: actions nest deeper than 16 (each repeat counts two)"},
      {"elements past 64 deep", std::string(Head) + [] {
         // The 70 actions are left unclosed, yet the expected message is about depth and not about
         // unfinished XML. The limit therefore has to act while the text is being parsed, before
         // its end is reached, and it also comes ahead of the limit of 16 actions.
         std::string s;
         for (int i = 0; i < 70; ++i) s += "<action>";
         return s;
       }(),
       ":3: elements nest deeper than 64"},
      {"entity declaration (billion laughs)",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE bulletml [\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;\">\n]>\n"
       "<bulletml><action label=\"top\"><wait>&b;</wait></action></bulletml>",
       ":3: entity declarations are not allowed in a pattern file"},
      {"no top action", std::string(Head) + "<action label=\"main\"><wait>1</wait></action></bulletml>",
       ":2: no <action> has a label beginning with 'top', so nothing would run"},
      {"two actions in one bullet",
       std::string(Head) + top + Fire() + "</action>\n<bullet label=\"b\"><action/>\n<action/></bullet></bulletml>",
       ":5: a <bullet> here runs one action: put the commands of several into one <action>"},
  };
}

class LoaderTest : public BarrageTest {};

TEST_F(LoaderTest, BadFilesAreRefusedWithFileLineAndReason) {
  for (const ErrorCase& c : ErrorCases()) {
    // Every case overwrites the same file, so the path in the message is the same throughout and
    // only the text differs.
    const std::string path = Write("bad.xml", c.text);
    Document document;
    std::string error;
    EXPECT_FALSE(LoadBulletMLFile(path, document, error)) << c.name;
    EXPECT_EQ(error, path + c.error) << c.name;
    // A refusal must not hand back a partly built document, even when the mistake comes after
    // elements that were read without trouble, as in the cycle case.
    EXPECT_TRUE(document.nodes.empty()) << c.name;
    std::string checked;
    // The check takes no document and is run on the same file, so its message can be compared with
    // the loader's directly.
    EXPECT_FALSE(CheckPatternFile(path, checked));
    EXPECT_EQ(checked, error) << "the check for capture says the same";
  }
}

TEST_F(LoaderTest, UnreadableFilesAreRefusedWithoutALine) {
  std::string error;
  Document document;
  const std::string missing = (folder / "missing.xml").string();
  EXPECT_FALSE(LoadBulletMLFile(missing, document, error));
  EXPECT_EQ(error, missing + ": cannot be read: No such file or directory");
  // The folder exists, so this failure comes from trying to read a directory and not from a
  // missing name. The system's own reason is passed on in both messages.
  EXPECT_FALSE(LoadBulletMLFile(folder.string(), document, error));
  EXPECT_EQ(error, folder.string() + ": cannot be read: Is a directory");
  // The spaces alone fill the size limit, and the tags around them push the file over it. The file
  // also has no top action, so the expected message shows that size is judged first, and without a
  // line number.
  const std::string big = Write("big.xml", std::string(Head) + std::string(MaxPatternFileBytes, ' ') + "</bulletml>");
  EXPECT_FALSE(LoadBulletMLFile(big, document, error));
  EXPECT_EQ(error, big + ": larger than 1 MiB, too large for a pattern file");
}

TEST_F(LoaderTest, AFileNestedExactly16ActionsDeepLoadsAndRuns) {
  // The top action and 15 inside it: the deepest the runner holds; one more is refused above.
  std::string nested;
  // With the top action these make exactly 16 levels, and the shot sits in the innermost one.
  for (int i = 0; i < 15; ++i) nested += "<action>";
  nested += "<fire><direction type=\"absolute\">90</direction><speed>1</speed><bullet/></fire>";
  for (int i = 0; i < 15; ++i) nested += "</action>";
  const std::string path = Write("deep.xml", std::string(Head) + "<action label=\"top\">" + nested + "</action></bulletml>");
  Document document;
  std::string error;
  ASSERT_TRUE(LoadBulletMLFile(path, document, error)) << error;
  Start(path);
  // One frame is enough to enter all 16 actions, fire and move the bullet: it starts at x 320 and
  // goes right at speed 1, which gives the 321 below.
  Frame();
  EXPECT_EQ(ShownError, "");
  ASSERT_EQ(Bullets().size(), 1u);
  EXPECT_EQ(Bullets().front()->mover.x, 321.0);
}

TEST_F(LoaderTest, AGoodFileGivesItsTopsAndResolvedRefs) {
  // A label used twice (as in noiz2sa's 1tonway.xml) names the later element.
  const std::string path = Write("good.xml", std::string(Head) +
                                                 "<action label=\"topB\"><actionRef label=\"x\"><param>1</param></actionRef></action>\n"
                                                 "<action label=\"x\"><wait>$1</wait></action>\n"
                                                 "<action label=\"topA\"/>\n<action label=\"x\"/>\n</bulletml>");
  Document document;
  std::string error;
  ASSERT_TRUE(LoadBulletMLFile(path, document, error)) << error;
  ASSERT_EQ(document.tops.size(), 2u);
  EXPECT_EQ(document.nodes[static_cast<std::size_t>(document.tops[0])].line, 3);
  EXPECT_EQ(document.nodes[static_cast<std::size_t>(document.tops[1])].line, 5);
  // The first child of topB is its reference. Links between nodes are signed indexes, hence the
  // casts before they are used as subscripts.
  const Node& ref = document.nodes[static_cast<std::size_t>(document.nodes[static_cast<std::size_t>(document.tops[0])].firstChild)];
  EXPECT_EQ(ref.kind, NodeKind::ActionRef);
  EXPECT_EQ(ref.paramCount, 1);
  EXPECT_EQ(document.nodes[static_cast<std::size_t>(ref.target)].line, 6);
}

}  // namespace
