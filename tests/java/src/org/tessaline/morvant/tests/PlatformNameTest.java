package org.tessaline.morvant.tests;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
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

    /**
     * An ELF header: class (1: 32-bit), byte order (1: little-endian), machine (40: ARM) and flags
     * (Debian's armhf JVM 0x5000400, its armel one 0x5000200).
     */
    static byte[] elfHeader(int elfClass, int order, int machine, int flags) {
        ByteBuffer h = ByteBuffer.allocate(52).order(ByteOrder.LITTLE_ENDIAN);
        h.put(new byte[] {0x7F, 'E', 'L', 'F', (byte) elfClass, (byte) order, 1});
        h.putShort(16, (short) 3).putShort(18, (short) machine).putInt(36, flags);
        return h.array();
    }

    /** 32-bit ARM Linux: os.arch "arm" either way; the program's ELF header tells the float ABI. */
    @ParameterizedTest(name = "{0} / {1} / class {2} order {3} machine {4} flags {5} -> {6}")
    @CsvSource({
        "Linux, arm, 1, 1, 40, 0x5000400, linux-armhf",
        "Linux, arm, 1, 1, 40, 0x5000200, linux-armel",
        "Linux, arm, 1, 1, 40, 0x5000000, linux-arm",  // neither flag
        "Linux, arm, 2, 1, 62, 0, linux-arm",  // not an ARM header
        "Linux, arm, 1, 2, 40, 0x400, linux-arm",  // big-endian
        "Linux, amd64, 1, 1, 40, 0x5000400, linux-x86_64",  // read for arm alone
        "Linux, aarch64, 2, 1, 183, 0, linux-aarch64",
    })
    void theProgramsElfHeaderTellsTheArmFloatAbi(String osName, String osArch, int elfClass, int order,
            int machine, String flags, String platform) {
        byte[] header = elfHeader(elfClass, order, machine, Integer.decode(flags));
        assertEquals(platform, MorvantLoader.platform(osName, osArch, header));
        assertEquals(platform.equals("linux-armhf") || platform.equals("linux-armel") ? "linux-arm" : platform,
            MorvantLoader.platform(osName, osArch, null));
        assertEquals(MorvantLoader.platform(osName, osArch, null),
            MorvantLoader.platform(osName, osArch, new byte[] {0x7F, 'E', 'L', 'F'}));  // cut short
    }
}
