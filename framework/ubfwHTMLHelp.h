#pragma once
// TbfwHTMLHelp: the program's help handler. It picks the help of a language
// (a folder beside the program named after the program and the language,
// "TraloCalculation-ch-de", German when the language has none) and answers
// F1 and every help button: a context opens its page, anything else the
// contents; without help the user is told so.
//
//   TbfwHTMLHelp help;                                   // installs itself
//   help.Load(TlocApplication::GetWindowsLanguageCode());
//   bfwOpenHelp(310);                                    // F1 does the same
#include "framework/uHTMLHelp.h"

#include <memory>

class TbfwHTMLHelp
{
public:
  TbfwHTMLHelp();
  ~TbfwHTMLHelp();
  TbfwHTMLHelp(const TbfwHTMLHelp &) = delete;
  TbfwHTMLHelp &operator=(const TbfwHTMLHelp &) = delete;

  // Picks the help of ALCID and installs this handler again.
  void Load(int ALCID);
  int LCID() const { return FLCID; }
  THTMLHelp *HelpSystem() const { return FHelpSystem.get(); }

  // Program folder + program name [+ "-" + AZusatz] + "-" + country-language
  // of ALCID ("-fr-fr") when that folder exists, else the same with "ch-de".
  static QString GetFilename(int ALCID, const QString &AZusatz = {});
  void GotoContext(int AContextID);

  // Shows "Die Hilfedatei konnte nicht gefunden werden." without help;
  // opens a context, or the contents for any other request. Always handled.
  bool HelpHandler(int ACommand, int AData);

private:
  void Install();

  std::unique_ptr<THTMLHelp> FHelpSystem;
  int FLCID = 0;
};
