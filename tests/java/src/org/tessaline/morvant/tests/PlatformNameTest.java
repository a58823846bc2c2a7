package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.tessaline.ihm.mediaplayer.WVLC.MorvantLoader;

/** The os.name and os.arch values that JVMs report, against the platform names of the jar's folders. */
class PlatformNameTest {
    @ParameterizedTest(name = "{0} / {1} -> {2}")
    @CsvSource({
        "Linux, amd64, linux-x86_64",
        "Linux, x86_64, linux-x86_64",
        "Linux, i386, linux-x86",
        "Linux, i686, linux-x86",
        "Linux, x86, linux-x86",
        "Linux, aarch64, linux-aarch64",
        "Windows 10, amd64, windows-x86_64",
        "Windows 11, amd64, windows-x86_64",
        "Windows Server 2019, amd64, windows-x86_64",
        "Windows 7, x86, windows-x86",
        "Windows XP, x86, windows-x86",
        "Windows 10, aarch64, windows-aarch64",
        "Mac OS X, aarch64, macos-aarch64",
        "Mac OS X, x86_64, macos-x86_64",
        "FreeBSD, amd64, freebsd-x86_64",
        "SunOS, sparcv9, solaris-sparcv9",
        "Linux, ppc64le, linux-ppc64le",
        "Linux, riscv64, linux-riscv64",
    })
    void eachJvmsValuesNameItsPlatform(String osName, String osArch, String platform) {
        assertEquals(platform, MorvantLoader.platform(osName, osArch));
    }
}
