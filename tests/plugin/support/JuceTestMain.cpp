// Test entry point for code that uses JUCE.
#include "plugin/support/JuceTestRun.h"

int main(int argc, char** argv)
{
    return gravlox::test::runJuceTests(argc, argv);
}
