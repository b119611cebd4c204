#pragma once
// The debug channel: messages reach the user (a message box captioned
// "Debug") when their level reaches the threshold of the switch "debug-level"
// and their subsystem passes the switch "debug-filter". Nothing is written to
// a file. Secrets never go through it.
#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlDateTime.h"

#include <QString>
#include <functional>

enum TbfwDebugLevel { dlInfo, dlWarning, dlError };
enum TbfwDebugOutput { doShowMessage, doLogFile, doMessageBox, doMessageBeep };
enum TbfwDebugEventType { detMessage, detApplicationStart, detApplicationStop };

struct TbfwDebugMessage
{
  TbfwDebugEventType EventType = detMessage;
  TDateTime DateTime = 0;
  TbfwDebugLevel Level = dlInfo;
  QString Text;
  QString SubSystem;
  bool DoMessageBeep = false;
  bool DoMessageBox = false;
};

// Where messages go. The program installs one that shows a message box (and
// blocks until it is closed); tests install one that records.
using TbfwDebugSink = std::function<void(const TbfwDebugMessage &)>;

class TbfwDebug
{
public:
  // Configured from the command line ("debug-level", "debug-filter").
  TbfwDebug();

  void Write(TbfwDebugLevel ALevel, const QString &AMessage, const QString &ASubSystem);

  TbfwDebugLevel ShowMessageLevel = dlError;
  unsigned Output = (1u << doShowMessage) | (1u << doMessageBox);
  TStringList SubSystemFilter;

  bool HasOutput(TbfwDebugOutput AOutput) const { return Output & (1u << AOutput); }
  void SetOutput(TbfwDebugOutput AOutput, bool AOn);

  // Replaces the sink; returns the previous one.
  TbfwDebugSink SetSink(TbfwDebugSink ASink);

  // Reads the switches again (after the command line was set).
  void ConfigureFromCommandLine();

private:
  bool PassesFilter(const QString &ASubSystem) const;
  TbfwDebugSink FSink;
};

// The process-wide channel, created on first use.
TbfwDebug &bfwDebug();
// Frees the channel at shut-down.
void bfwDebugFree();
