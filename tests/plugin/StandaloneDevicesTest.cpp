#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

// The standalone application's audio settings offer what this build compiled in.
TEST(StandaloneDevices, AlsaAndJackAreOffered)
{
    juce::AudioDeviceManager manager;
    juce::StringArray types;
    for (auto* type : manager.getAvailableDeviceTypes())
        types.add(type->getTypeName());
    EXPECT_TRUE(types.contains("ALSA")) << types.joinIntoString(", ").toStdString();
    EXPECT_TRUE(types.contains("JACK")) << types.joinIntoString(", ").toStdString();
}
