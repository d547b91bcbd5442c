#include "ui/controls/Theme.h"

#include "GravloxFonts.h"

#include <juce_events/juce_events.h>

namespace gravlox::theme
{
namespace
{

// Typefaces made from the embedded font data, released with JUCE's other shutdown objects.
class EmbeddedTypefaces final : private juce::DeletedAtShutdown
{
  public:
    EmbeddedTypefaces()
        : regular(juce::Typeface::createSystemTypefaceFor(GravloxFonts::LiberationSansRegular_ttf,
                                                          GravloxFonts::LiberationSansRegular_ttfSize)),
          bold(juce::Typeface::createSystemTypefaceFor(GravloxFonts::LiberationSansBold_ttf,
                                                       GravloxFonts::LiberationSansBold_ttfSize))
    {
    }

    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr regular;
    const juce::Typeface::Ptr bold;

    JUCE_DECLARE_SINGLETON(EmbeddedTypefaces, false)
};

JUCE_IMPLEMENT_SINGLETON(EmbeddedTypefaces)

} // namespace

juce::Typeface::Ptr typeface(bool bold)
{
    auto* faces = EmbeddedTypefaces::getInstance();
    return bold ? faces->bold : faces->regular;
}

juce::Font font(float height, bool bold)
{
    // A font made from a typeface object keeps it through withHeight and kerning changes;
    // one that names a family would be looked up among the system's fonts instead.
    return juce::Font(typeface(bold)).withHeight(height);
}

} // namespace gravlox::theme
