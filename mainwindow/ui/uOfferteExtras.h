#pragma once
// Wires the translation, remote-support and consultation commands of the
// main window's port to their dialogs.
class QWidget;
class TOfferteController;
struct TOfferteDialoge;

void InstallOfferteExtrasDialoge(TOfferteDialoge &ADialoge, TOfferteController &AController, QWidget *AOwner);
