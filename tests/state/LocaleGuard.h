#pragma once

// Switches the process to a German locale (decimal comma) for the lifetime of the guard.
// When the system has no such locale it is compiled into a private directory with
// localedef (needs Debian's 'locales' package, which holds the definitions).

#include "ExternalTools.h"

#include <clocale>
#include <locale>
#include <optional>
#include <string>

class GermanLocale
{
  public:
    GermanLocale()
    {
        if (!tryUse())
            tryCompile();
    }

    ~GermanLocale()
    {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
        if (privateDir)
            ::unsetenv("LOCPATH");
    }

    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool active() const { return isActive; }
    const std::string& reason() const { return whyNot; }

  private:
    static constexpr const char* kName = "de_DE.UTF-8";

    bool tryUse()
    {
        try
        {
            std::locale::global(std::locale(kName));
        }
        catch (const std::exception&)
        {
            return false;
        }
        isActive = std::setlocale(LC_ALL, kName) != nullptr;
        return isActive;
    }

    void tryCompile()
    {
        const std::string localedef = external_tools::findTool("localedef");
        if (localedef.empty())
        {
            whyNot = "no de_DE.UTF-8 locale and no localedef to build one";
            return;
        }
        privateDir.emplace();
        const auto result = external_tools::run(localedef + " -i de_DE -f UTF-8 " +
                                                external_tools::quoted(privateDir->file(kName)));
        ::setenv("LOCPATH", privateDir->path.c_str(), 1);
        if (!tryUse())
            whyNot = "no de_DE.UTF-8 locale, and localedef could not build one (install Debian's 'locales' "
                     "package): " +
                     result.output;
    }

    bool isActive = false;
    std::string whyNot;
    std::optional<external_tools::TempDir> privateDir;
};
