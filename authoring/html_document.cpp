#include "authoring/html_document.h"

#include <cstdio>

#include "authoring/html_digest.h"

namespace kova::authoring {

namespace {

// The screen's rows are exactly 1em (line-height 1), each run a box of the row's height.
// A run's background is its box's ::before, behind the screen's own layer, so every
// background is painted before any text: a glyph taller than its row (box drawing and
// blocks, which so join the rows above and below with no gap; descenders; accents) shows
// whole over the rows beside it.
constexpr std::string_view Layout =
    "html{background:#000;color:#AAAAAA}"
    "body{margin:0;font:16px/1.4 system-ui,sans-serif}"
    ".bar{background:#0000AA;color:#FFFFFF;padding:4px 8px;display:flex;flex-wrap:wrap;"
    "gap:0 1.5em;align-items:baseline}"
    ".bar h1,.bar h2,.bar p{font-size:1em;font-weight:normal;margin:0}"
    ".bar h1{color:#FFFF55}"
    ".bar a{color:#FFFF55}"
    ".bar nav{margin-left:auto;display:flex;gap:1em}"
    ".bar ol,.bar ul{margin:0;padding:0 0 0 2em}"
    ".list{flex-basis:100%}"
    ".screen{font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",\"Noto Sans Mono\","
    "\"Cascadia Mono\",Consolas,Menlo,monospace;font-size:16px;line-height:1;"
    "width:max-content;background:#000;font-kerning:none;font-variant-ligatures:none;"
    "position:relative;isolation:isolate}"
    ".screen div{height:1em;white-space:pre}"
    ".screen span{display:inline-block;height:1em;vertical-align:top;position:relative}"
    ".screen span::before{content:\"\";position:absolute;inset:0;z-index:-1}"
    ".screen a{color:inherit;text-decoration:none}"
    ".screen a:focus-visible{outline:2px solid #FFFF55;outline-offset:-2px}"
    ".sr{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);"
    "white-space:nowrap}"
    // Blink as the screen blinks, about twice a second; not at all for who asks for less
    // motion.
    ".k{animation:kova-blink .46s step-end infinite}"
    "@keyframes kova-blink{50%{color:transparent}}"
    "@media (prefers-reduced-motion:reduce){.k{animation:none}}";

// One rule a colour: fN the foreground, bN the background (of the run's ::before).
std::string MakeStyle() {
  std::string style(Layout);
  for (int i = 0; i < 16; ++i) {
    char rule[64];
    std::snprintf(rule, sizeof rule, ".f%X{color:#%06X}", i, HtmlPalette[i]);
    style += rule;
  }
  for (int i = 0; i < 16; ++i) {
    char rule[64];
    std::snprintf(rule, sizeof rule, ".b%X::before{background-color:#%06X}", i, HtmlPalette[i]);
    style += rule;
  }
  return style;
}

// Made on first use, not at every start of the program, which seldom writes a page.
const std::string& Style() {
  static const std::string style = MakeStyle();
  return style;
}

// A page works without it: the links are there, with access keys.
constexpr std::string_view Script =
    "document.addEventListener(\"keydown\",function(e){"
    "if(e.altKey||e.ctrlKey||e.metaKey||e.shiftKey||e.defaultPrevented)return;"
    "var a=document.getElementById({ArrowLeft:\"prev\",ArrowRight:\"next\",Escape:\"up\"}[e.key]);"
    "if(a&&a.href){e.preventDefault();location.href=a.href;}});";

const std::string& Policy() {
  static const std::string policy = "default-src 'none'; style-src '" + CspHash(Style()) +
                                    "'; script-src '" + CspHash(Script) +
                                    "'; img-src 'none'; base-uri 'none'; form-action 'none'";
  return policy;
}

}  // namespace

std::string_view PageStyle() { return Style(); }
std::string_view PageScript() { return Script; }
std::string PagePolicy() { return Policy(); }

void AppendPageStart(std::string& out, std::string_view titleHtml) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  out += Policy();
  out += "\">\n<meta name=\"referrer\" content=\"no-referrer\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>";
  out += titleHtml;
  out += "</title>\n<style>";
  out += Style();
  out += "</style>\n</head>\n<body>\n";
}

void AppendPageEnd(std::string& out) {
  out += "<script>";
  out += Script;
  out += "</script>\n</body>\n</html>\n";
}

}  // namespace kova::authoring
