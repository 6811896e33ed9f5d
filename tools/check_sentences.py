#!/usr/bin/env python3
"""Fails on a sentence written outside words/: every text a user reads comes
from words/ (the libraries return values, words/ says them for both front
ends), but for the dialog's fixed texts in engine/dialog_texts.cpp.

The folders read are the libraries and the command line (FOLDERS). Not
read: ui/ and resources/, the dialog, which shows engine/dialog_texts.cpp's texts
and its own window texts, exactly as they always were, and may not call
words/; samples/, whose literals are what the sample images hold (a cue
sheet, a volume name, a file's text), not what a program says.

A sentence literal is a C/C++ string literal, outside comments, include
lines and static_assert, that holds a word and a blank beside it once its
escapes are dropped (\n and \t count as blanks), its printf conversions
(%s, %02u) are dropped and so is each JSON string in it (\"key\"). So these
are not sentences: format-only strings ("%s: %s", ", "), one word without a
blank (an option name, a JSON key, a file name, magic such as "CD001" or
"ECM\0"), a JSON key with its punctuation ("{\"error\": "), a four-byte
code such as the RIFF chunk "fmt ", the names of a command's arguments,
each in capitals ("IMAGE DIR [PATH...]", "IMAGE OUT.iso"). These are: "no such file", " sectors",
"line " (pieces of a sentence say words too).

usage: check_sentences.py [SOURCE_DIR]   (exit 0 clean, 1 on a sentence)
"""
import os
import re
import sys

# The library and front-end folders whose sources are read.
FOLDERS = ("codec", "channel", "engine", "fs", "disc", "api", "cli")
# Where sentences belong.
EXEMPT = ("words/", "engine/dialog_texts.cpp")
SOURCE_SUFFIXES = (".c", ".cpp", ".h")

ESCAPE = re.compile(r"\\(x[0-9A-Fa-f]+|[0-7]{1,3}|.)")
CONVERSION = re.compile(r"%[-+ #0]*(\d+|\*)?(\.(\d+|\*))?[hlLqjzt]*[diouxXeEfFgGaAcspn%]")
JSON_STRING = re.compile(r'\\"[^"\\]*\\"')
METAVARIABLE = re.compile(r"\[?[A-Z][A-Z0-9_]*(\.[a-z]+)?(\.\.\.)?\]?(\.\.\.)?")
SENTENCE = re.compile(r"[A-Za-z][^\sA-Za-z]*\s+[^\s]*[A-Za-z]|[A-Za-z]{2,}\s|\s[A-Za-z]{2,}")
LITERAL = re.compile(
    r'//[^\n]*|/\*.*?\*/'                      # comments
    r'|R"([^(\s]*)\((.*?)\)\1"'                # raw string
    r'|"((?:[^"\\\n]|\\.)*)"'                  # string
    r"|'(?:[^'\\\n]|\\.)*'",                   # character
    re.S)


def literals(text):
    """(line number, literal as written) of each string literal in text."""
    for m in LITERAL.finditer(text):
        body = m.group(2) if m.group(2) is not None else m.group(3)
        if body is None:
            continue
        start = text.rfind("\n", 0, m.start()) + 1
        statement = max(text.rfind(c, 0, m.start()) for c in ";{}") + 1
        if text[start:m.start()].lstrip().startswith("#") or "static_assert" in text[statement:m.start()]:
            continue  # a directive, or a message for the compiler's reader
        yield text.count("\n", 0, m.start()) + 1, body


def is_sentence(body):
    words = JSON_STRING.sub("", body)
    words = ESCAPE.sub(lambda m: " " if m.group(1) in ("n", "t", "r", "v", "f") else "", words)
    words = CONVERSION.sub("", words)
    if len(words) == 4 and not words[0].isspace():
        return False  # a four-character code
    if all(METAVARIABLE.fullmatch(w) for w in words.split()):
        return False  # the names of a command's arguments
    return SENTENCE.search(words) is not None


# The rule on literals as written: whether each is a sentence. Checked on
# every run, so that a change to the rule cannot pass sentences over.
CASES = {
    r'no such file': True, r' sectors': True, r'line ': True, r'%s: no such file': True, r'Mode 1': True,
    r'scanning: %llu of %llu sectors (%u%%)': True, r'Error opening file.\n': True, r'a\nb': True,
    r'%s: %s': False, r', ': False, r'--first-address': False, r'CD001': False, r'ECM\0': False, r'fmt ': False,
    r'{\"error\": ': False, r'{\"status\": \"ok\", \"count\": ': False, r',\"file_offset\":': False,
    r'IMAGE DIR [PATH...]': False, r'%02u:%02u:%02u': False, r'\\\\?\\UNC\\': False, r'README.TXT;1': False,
}
# And on source text: the literals found in it, comments and the rest left.
SOURCE = r'''#include "two words.h"
// "in a comment"
/* "in another
   comment" */
static_assert(true, "for the compiler's reader");
static_assert(sizeof(int) >= 2,
              "on a line of its own");
char quote = '"'; const char *a = "one", *b = R"x(raw "text")x";
std::string c = "say " + name + " twice";
'''
SOURCE_LITERALS = ["one", 'raw "text"', "say ", " twice"]


def rule_misjudged():
    wrong = [body for body, sentence in CASES.items() if is_sentence(body) != sentence]
    found = [body for _, body in literals(SOURCE)]
    return wrong + ([f"the literals of its sample source: {found}"] if found != SOURCE_LITERALS else [])


def sentences(root):
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                path = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                if not name.endswith(SOURCE_SUFFIXES) or path.startswith(EXEMPT):
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for number, body in literals(text):
                    if is_sentence(body):
                        yield path, number, body


def main(args):
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..")
    for body in rule_misjudged():
        print(f'check_sentences: the rule misjudges "{body}"')
        return 1
    failures = 0
    for path, number, body in sentences(root):
        print(f'{path}:{number}: a sentence outside words/: "{body}"')
        failures += 1
    print(f"check_sentences: {failures} sentences outside words/")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
