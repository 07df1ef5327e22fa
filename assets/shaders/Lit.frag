in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
in float v_ReceivesShadows;

void main()
{
    vec4 albedo = texture(_MainTex, v_UV) * v_Color;
    vec3 n = normalize(v_Normal);
    float ndl = max(dot(n, u_LightDir), 0.0);
    float sun = ndl > 0.0 ? tb_Shadow(v_WorldPos, n, v_ReceivesShadows) : 1.0;
    vec3 lit = albedo.rgb * (tb_Ambient(n) + u_LightColor * ndl * sun);
    // The hit flash of a character: 0 leaves the colour, 1 tints it red.
    lit = mix(lit, vec3(1.0, 0.12, 0.08), clamp(_GetHitPercentage, 0.0, 1.0) * 0.75);
    o_Color = vec4(tb_ApplyFog(lit, length(v_WorldPos - u_CameraPos)), albedo.a);
}
