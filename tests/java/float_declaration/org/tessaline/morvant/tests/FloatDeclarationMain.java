package org.tessaline.morvant.tests;

import org.tessaline.ihm.mediaplayer.WVLC.Morvant;

/**
 * Main class of the child JVM of {@link FloatDeclarationTest}: calls both value natives, declared
 * with a float, once for each value given (as the float's bits in hex), and prints each result,
 * then what the recording engine heard.
 */
final class FloatDeclarationMain {
    private FloatDeclarationMain() {}

    public static void main(String[] args) {
        MorvantLibraries.load();
        if (Morvant.VLC_LoadLibrary(EngineProbe.RECORDING) != 1) throw new IllegalStateException("recording engine");
        EngineProbe.reset(EngineProbe.RECORDING);
        Morvant morvant = new Morvant();
        for (String bits : args) {
            float value = Float.intBitsToFloat(Integer.parseUnsignedInt(bits, 16));
            System.out.println("result " + Morvant.VLC_VolumeSet(7, value) + " " + morvant.VLC_PositionSet(7, value));
        }
        System.out.print(EngineProbe.log(EngineProbe.RECORDING));
    }
}
