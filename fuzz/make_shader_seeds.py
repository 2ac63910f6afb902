#!/usr/bin/env python3
"""Seeds for fuzz_shader_text: pixel shaders of versions 1.0 to 1.3 and
vertex shaders of versions 1.0 and 1.1 that use every instruction, register
kind and modifier the translations know (the target translates each text as
both kinds, so every seed reaches both).

    python3 fuzz/make_shader_seeds.py corpus-shader
"""
import os
import sys

SHADERS = {
    "ps-modulate.psh": "ps.1.1\ntex t0\nmul r0, t0, v0\n",
    "ps-arith.psh": (
        "ps.1.2\n"
        "; constants and comments\n"
        "def c0, 0, 0, 1, 0.75\n"
        "def c1, 1.0, 0.5, 0.25, 1\n"
        "tex t0\n"
        "tex t1\n"
        "add_sat r1, t0, v0 // clamped as the stage clamps\n"
        "sub r1.rgb, r1, v1\n"
        "mad_x4_sat r1, v0, v0, c1\n"
        "lrp r0, t0.a, t1, r1\n"
        "dp3 r1, v0_bx2, t1_bx2\n"
        "dp4 r1.a, r1, c0\n"
        "mul_x2 r0.rgb, r0, 1-r1\n"
        "+mov_d2 r0.a, -v1_bias\n"
        "cnd r0, r0.a, r0, c1\n"
        "nop\n"),
    "ps-cmp.psh": "ps.1.2\ndef c0, 1, 1, 1, 1\ndef c1, 0, 0, 0, 0\ncmp r0, v0.b, c0, c1\n",
    "ps-texcoord.psh": "ps.1.3\ntexcoord t0\ntexkill t1\nmov r0, t0.a\n",
    "ps-old.psh": "ps.1.0\nmov r0, 1-v0\n",
    "vs-macros.vsh": (
        "vs.1.1 ; a comment\n"
        "// another\n"
        "def c90, 1.0, 0.5, 0.25, 0\n"
        "m4x4 oPos, v0, c0\n"
        "m3x3 r1.xz, v3, c5\n"
        "m3x4 r3, v3, c12\n"
        "m4x3 r4.xyz, v0, c16\n"
        "m3x2 r5.xy, v3, c20\n"
        "mov a0.x, r1.y\n"
        "mad oD0, v5, c[a0.x + 12], -c90.xy\n"
        "rcp r2.w, r1\n"
        "mov oT0.xy, v7\n"
        "mov oFog, r2.w\n"),
    "vs-arith.vsh": (
        "vs.1.1\n"
        "dp4 oPos.x, v0, c0\n"
        "dp4 oPos.y, v0, c1\n"
        "dp4 oPos.z, v0, c2\n"
        "dp4 oPos.w, v0, c3\n"
        "dp3 r0.x, v3, c4\n"
        "rsq r0.y, r0.x\n"
        "max r0, r0, c5.x\n"
        "min r0, r0, c5.y\n"
        "sge r1, r0, c6\n"
        "slt r2, r0, c6\n"
        "lit r3, r0\n"
        "dst r4, r0, r1\n"
        "exp r5, r0.x\n"
        "expp r6, r0.y\n"
        "log r7, r0.z\n"
        "logp r8, r0.w\n"
        "frc r9, r0\n"
        "sub r10, r0, -r1.wzyx\n"
        "mul r11, r10, r9\n"
        "add oD1, r11, r3\n"
        "mov oPts, r2.x\n"),
    "vs-plain.vsh": "vs.1.0\nmov oPos, v0\nmov r0, c20\nadd r0.z, r0.z, c9.y\nmov oD0, r0\n",
}

out = sys.argv[1] if len(sys.argv) > 1 else "corpus-shader"
os.makedirs(out, exist_ok=True)
for name, text in SHADERS.items():
    with open(os.path.join(out, name), "w") as f:
        f.write(text)
