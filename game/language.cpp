// language.cpp -- the player's language from the environment, and the texts in it.
#include "game/language.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/translation_check.h"
#include "files/files.h"
#include "files/paths.h"

namespace {

constexpr char kDomain[] = "tesvari";
constexpr char kEnglish[] = "en";
constexpr char kJapanese[] = "ja";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The locale of the messages as POSIX reads it: the first of LC_ALL, LC_MESSAGES, LANG set.
std::string MessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = Env(name);
    if (!value.empty()) return value;
  }
  return "";
}

// The language part of a locale name language[_territory][.codeset][@modifier].
std::string LanguagePart(const std::string& locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

// Where gettext shows the messages untranslated: the C locale, under any of its names.
bool IsPlainC(const std::string& locale) {
  const std::string language = LanguagePart(locale);
  return language.empty() || language == "C" || language == "POSIX";
}

// The names gettext tries for a locale, the most specific first: as written, then without the
// codeset, the territory and the modifier in turn.
std::vector<std::string> NameVariants(const std::string& locale) {
  const size_t at = locale.find('@');
  const std::string modifier = at == std::string::npos ? "" : locale.substr(at);
  const std::string base = locale.substr(0, at);
  const std::string noCodeset = base.substr(0, base.find('.'));
  const std::string language = LanguagePart(noCodeset);
  std::vector<std::string> names;
  for (const std::string& name :
       {locale, noCodeset + modifier, noCodeset, language + modifier, language}) {
    bool seen = false;
    for (const std::string& n : names) seen = seen || n == name;
    if (!seen) names.push_back(name);
  }
  return names;
}

bool HasCatalogue(const std::string& catalogues, const std::string& name) {
  return files::IsRegularFile(catalogues + "/" + name + "/LC_MESSAGES/" + kDomain + ".mo");
}

// The languages the player asks for, first choice first: LANGUAGE's list, which gettext honours
// unless the locale is C, else the locale itself.
std::vector<std::string> AskedLanguages() {
  const std::string locale = MessagesLocale();
  if (IsPlainC(locale)) return {};
  std::vector<std::string> asked;
  const std::string list = Env("LANGUAGE");
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) asked.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  if (asked.empty()) asked.push_back(locale);
  return asked;
}

// Restores an environment variable as it was.
class SavedEnv {
 public:
  explicit SavedEnv(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    set_ = value != nullptr;
    if (set_) value_ = value;
  }
  ~SavedEnv() {
    if (set_) {
      setenv(name_, value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool set_ = false;
  std::string value_;
};

// Every text looked up in the catalogue of one language.
GameTexts CatalogueTexts(const std::string& catalogues, const std::string& catalogue) {
  // gettext takes the language from LANGUAGE only while the locale of the messages is not C, and
  // the player's locale need not be installed: the look-ups run in the player's locale where it
  // is installed, else in C.UTF-8, which every glibc system has. Both are put back afterwards.
  const char* before = std::setlocale(LC_MESSAGES, nullptr);
  const std::string oldLocale = before != nullptr ? before : "C";
  const char* now = std::setlocale(LC_MESSAGES, "");
  if (now == nullptr || IsPlainC(now)) std::setlocale(LC_MESSAGES, "C.UTF-8");
  SavedEnv language("LANGUAGE");
  setenv("LANGUAGE", catalogue.c_str(), 1);
  bindtextdomain(kDomain, catalogues.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");

  // The game hands its texts to printf as formats: a translation that takes other arguments
  // than its original would read or write through the wrong ones, and one far longer than a
  // line holds only costs time to draw. Such a text is shown in the original.
  int refused = 0;
  GameTexts texts = MakeTexts([&refused](const char* original) -> const char* {
    const char* translation = dgettext(kDomain, original);
    if (translation == original || TranslationUsable(original, translation)) return translation;
    ++refused;
    return original;
  });
  texts.translated = true;
  std::setlocale(LC_MESSAGES, oldLocale.c_str());
  if (refused > 0) {
    std::fprintf(stderr,
                 "tesvari: %s/%s/LC_MESSAGES/%s.mo: %d translation%s not used (other printf "
                 "conversions than the original text, or longer than %zu bytes); the original "
                 "text is shown instead\n",
                 catalogues.c_str(), catalogue.c_str(), kDomain, refused, refused == 1 ? "" : "s",
                 kLongestTranslation);
  }
  return texts;
}

}  // namespace

std::string CatalogueFolder(const std::string& installedLocale) {
  const std::string program = files::ProgramFolder();
  const std::string beside = program + "/locale";
  if (files::IsFolder(beside) || installedLocale.empty()) return beside;
  if (installedLocale[0] == '/') return installedLocale;
  return files::Canonical(program + "/" + installedLocale);
}

std::string ChosenCatalogue(const std::string& catalogues) {
  for (const std::string& asked : AskedLanguages()) {
    // C asks for the original texts by name.
    if (IsPlainC(asked)) return "";
    for (const std::string& name : NameVariants(asked)) {
      if (HasCatalogue(catalogues, name)) return name;
    }
    // Japanese is the language of the original texts: without its catalogue (which keeps them
    // and adds the lines that name keys) they are shown as they are.
    if (LanguagePart(asked) == kJapanese) return "";
  }
  // A language that has no catalogue reads English, where the game has it.
  if (!AskedLanguages().empty() && HasCatalogue(catalogues, kEnglish)) return kEnglish;
  return "";
}

GameTexts PlayersTexts(const std::string& catalogues) {
  const std::string catalogue = ChosenCatalogue(catalogues);
  if (catalogue.empty()) return Texts();
  return CatalogueTexts(catalogues, catalogue);
}
