in vec3 v_WorldPos;
in vec2 v_UV;
in vec4 v_Color;

void main()
{
    vec4 c = texture(_MainTex, v_UV) * v_Color;
    o_Color = vec4(tb_ApplyFog(c.rgb, length(v_WorldPos - u_CameraPos)), c.a);
}
