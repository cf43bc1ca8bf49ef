#pragma once
#include <QFont>
#include <cstdint>
#include <memory>

class QWidget;

// The user-interface font of every window: the platform's default font rather than whatever a
// window was designed with, so that the editor reads like the rest of the desktop.
class Fonts {
  public:
    Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Looks for a localizer component of the system's locale. None exists on this platform (the
    // platform's default font already follows the locale), so the object keeps referring to itself.
    void SetLocale();

    // A new font with the family and size of the default font; its weight is a new font's. Measures
    // the font into giDefaultCharWidth. Nothing is cached: each call asks the platform again.
    QFont DefaultFont();

    // Copies family, size and weight of a fresh DefaultFont to the control's own font; everything
    // else of the control's font (italic, underline, ...) stays as it was.
    void SetDefaultFont(QWidget& control);

    // SetDefaultFont on every control of the standard kinds inside window: option buttons, check
    // boxes, combo boxes, labels, text boxes, command buttons, frames and list boxes. Windows that
    // also have a tree, a tab strip, a toolbar or a status bar hand those to SetDefaultFont themselves.
    void SetDefaultFontOnControls(QWidget& window);

  private:
    const void* LangDLL = nullptr;  // keeps a localizer component alive; this object when there is none
};

// The one Fonts object of the run, created by the main window's load before any other window.
extern std::unique_ptr<Fonts> goFonts;

// Widest character of the default font in pixels, as last measured; the preview sizes labels by it.
extern int32_t giDefaultCharWidth;
